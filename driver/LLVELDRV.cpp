/*
 * Looks up the driver's entry points by name at run time and calls a few of them through typed
 * pointers. The free functions at the end share one loader and one binding, both created on first
 * use; until BindDriverLibrary() has run, the slots are null and the card count is 0.
 */
#include "LLVELDRV.h"

#include <algorithm>

namespace LLVELDRV {

void DriverBinding::BindDriverLibrary()
{
    if (m_bound)
        return;
    void *library = m_loader.load();
    if (!library)
        return;
    for (int index = 0; index < EntryPointCount; ++index)
        m_slots[index] = m_loader.lookUp(library, EntryPointNames[index]);
    // One missing name leaves the binding unbound, yet the slots that were found stay filled.
    m_bound = std::all_of(m_slots.begin(), m_slots.end(), [](EntryPoint slot) { return slot != nullptr; });
}

int32_t DriverBinding::NumCards() const
{
    // Slot 0 is GetNumCards only because that name comes first in EntryPointNames.
    const auto getNumCards = reinterpret_cast<GetNumCardsProc>(m_slots[0]);
    return getNumCards ? getNumCards() : 0;
}

std::string DriverMessages(veldrv::LibraryLoader &loader)
{
    void *library = loader.load();
    const auto messages = library ? reinterpret_cast<MessagesProc>(loader.lookUp(library, MessagesEntryPoint)) : nullptr;
    const char *text = messages ? messages() : nullptr;
    return text ? text : "";
}

std::string CardSlot(veldrv::LibraryLoader &loader, int32_t card)
{
    void *library = loader.load();
    const auto cardSlot = library ? reinterpret_cast<CardSlotProc>(loader.lookUp(library, CardSlotEntryPoint)) : nullptr;
    if (!cardSlot)
        return "";
    // Sized by a first call, so that no address is ever cut short.
    std::string slot(cardSlot(card, nullptr, 0), '\0');
    if (slot.empty())
        return "";
    // "0000:03:00.0" has 12 characters, so the first call returns 13; the second fills in 12 and a
    // zero, which the resize drops. A card with an empty address returns 1 and ends as an empty
    // string.
    cardSlot(card, slot.data(), static_cast<uint32_t>(slot.size()));
    slot.resize(slot.size() - 1);
    return slot;
}

namespace {

veldrv::PlatformLibraryLoader &programLoader()
{
    static veldrv::PlatformLibraryLoader loader;
    return loader;
}

DriverBinding &programBinding()
{
    static DriverBinding binding(programLoader());
    return binding;
}

} // namespace

void BindDriverLibrary() { programBinding().BindDriverLibrary(); }
bool DriverBound() { return programBinding().DriverBound(); }
EntryPoint Slot(int index) { return programBinding().Slot(index); }
int32_t BoundNumCards() { return programBinding().NumCards(); }
std::string DriverMessages() { return DriverMessages(programLoader()); }
std::string CardSlot(int32_t card) { return CardSlot(programLoader(), card); }

} // namespace LLVELDRV
