// Run-time binding of the driver library by name, as the setup program uses it: the 33 entry
// points looked up into slots, in a fixed order. Only GetNumCards is ever called through it.
#pragma once

#include "LibraryLoader.h"

#include <array>
#include <cstdint>
#include <string>

namespace LLVELDRV {

inline constexpr int EntryPointCount = 33;

// The entry points in the order in which they are looked up; slot i holds EntryPointNames[i].
inline constexpr std::array<const char *, EntryPointCount> EntryPointNames{
    "GetNumCards",   "QueryCardInfo", "QueryBARBase",  "WaitForIRQ",     "COSWaitForIRQ",
    "WDGHandleIRQ",  "AbortRequest",  "CloseCard",     "WDGInit",        "WDGSetTimeout",
    "WDGSetResetDuration", "WDGPet",  "WDGReadTemp",   "WDGReadStatus",  "WDGStart",
    "WDGStop",       "EmergencyReboot", "InPortB",     "OutPortB",       "InPort",
    "OutPort",       "InPortL",       "OutPortL",      "InPortDWord",    "OutPortDWord",
    "RelInPortB",    "RelOutPortB",   "RelInPort",     "RelOutPort",     "RelInPortL",
    "RelOutPortL",   "RelInPortDWord", "RelOutPortDWord"};

// An untyped slot: null when the library lacks the entry point.
using EntryPoint = void *;
using GetNumCardsProc = int32_t (*)(void);

// One binding: its outcome and slots. The program has one (the functions below); tests make
// their own with a loader of their choice.
class DriverBinding {
public:
    explicit DriverBinding(veldrv::LibraryLoader &loader) : m_loader(loader) {}

    // Does nothing once bound. Otherwise loads the library and looks up every entry point in
    // table order, a missing one leaving its slot empty; bound when none is missing. An
    // attempt that ends unbound is repeated in full by the next call.
    void BindDriverLibrary();
    bool DriverBound() const { return m_bound; }
    EntryPoint Slot(int index) const { return m_slots[index]; }
    // GetNumCards through the binding; 0 when that slot is empty.
    int32_t NumCards() const;

private:
    veldrv::LibraryLoader &m_loader;                 // how the library is found
    std::array<EntryPoint, EntryPointCount> m_slots{}; // entry points in table order
    bool m_bound = false;                            // every slot filled
};

// The driver library's own report of what keeps cards from being used (veldrv_messages), one
// line each, looked up by name apart from the table above; empty when the library cannot be
// loaded, lacks the function or has nothing to say.
inline constexpr const char *MessagesEntryPoint = "veldrv_messages";
using MessagesProc = const char *(*)(void);
std::string DriverMessages(veldrv::LibraryLoader &loader);

// The PCI address of a card (veldrv_card_slot), e.g. "0000:03:00.0", looked up by name like the
// messages; empty for a simulated card, an unknown one, or a library that lacks the function.
inline constexpr const char *CardSlotEntryPoint = "veldrv_card_slot";
using CardSlotProc = uint32_t (*)(int32_t card, char *slot, uint32_t size);
std::string CardSlot(veldrv::LibraryLoader &loader, int32_t card);

// The program's binding of the driver library (loaded by its usual file name).
void BindDriverLibrary();
bool DriverBound();
EntryPoint Slot(int index);
int32_t BoundNumCards();
// DriverMessages and CardSlot through the program's loader.
std::string DriverMessages();
std::string CardSlot(int32_t card);

} // namespace LLVELDRV
