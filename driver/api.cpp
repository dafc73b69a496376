// The exported C entry points: each one dispatches to the active backend and the trace.
#include "veldrv.h"

#include "Backend.h"
#include "Messages.h"
#include "Trace.h"

#include <algorithm>
#include <cstring>
#include <string>

using veldrv::activeBackend;
using veldrv::PortDirection;
using veldrv::PortWidth;

namespace {

// The access comes first, so the trace shows the value that was really read.
uint32_t portIn(uint32_t port, PortWidth width)
{
    const uint32_t value = activeBackend().read(port, width);
    veldrv::Trace::active().record(PortDirection::In, width, port, value);
    return value;
}

// The trace line is written even when the backend drops the write. The result is always 0 and says
// nothing about whether a card took the value.
uint32_t portOut(uint32_t port, PortWidth width, uint32_t value)
{
    activeBackend().write(port, width, value);
    veldrv::Trace::active().record(PortDirection::Out, width, port, value);
    return 0;
}

// Turns a card's register offset into an absolute port: base E800 and offset 4 give E804, whatever
// the access width. For an unknown card port stays unset, so callers must check the result before
// using it.
bool cardPort(int32_t card, uint32_t offset, uint32_t &port)
{
    veldrv::CardInfo info;
    if (!activeBackend().cardInfo(card, info))
        return false;
    port = info.base + offset;
    return true;
}

// An unknown card causes no port access and no trace line; the caller gets the all-ones value of
// the width, as if nothing had answered.
uint32_t relIn(int32_t card, uint32_t offset, PortWidth width)
{
    uint32_t port;
    return cardPort(card, offset, port) ? portIn(port, width) : veldrv::undecodedValue(width);
}

// A write to an unknown card is dropped untraced and returns 0, the same as a write that went out.
uint32_t relOut(int32_t card, uint32_t offset, PortWidth width, uint32_t value)
{
    uint32_t port;
    return cardPort(card, offset, port) ? portOut(port, width, value) : 0;
}

// Copies text into buffer of size bytes (when buffer is not null), cut short if need be and
// always zero-terminated; returns the size the whole text needs, its terminating zero included.
uint32_t copyText(const std::string &text, char *buffer, uint32_t size)
{
    // Size 0 has to be excluded, since size - 1 would wrap to 4294967295.
    if (buffer && size > 0) {
        // With "0000:03:00.0" and a size of 8, seven characters and a zero are stored, and 13 is
        // returned.
        const size_t copied = std::min<size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<uint32_t>(text.size() + 1);
}

} // namespace

extern "C" {

int32_t GetNumCards(void)
{
    return activeBackend().cardCount();
}

// Returns 1 for a known card and 0 otherwise, leaving the outputs untouched then. Each output
// pointer may be null.
uint32_t QueryCardInfo(int32_t card, uint32_t *deviceId, uint32_t *base, uint32_t *nameSize, char *name)
{
    veldrv::CardInfo info;
    if (!activeBackend().cardInfo(card, info))
        return 0;
    if (deviceId)
        *deviceId = info.deviceId;
    if (base)
        *base = info.base;
    // nameSize goes both ways: the room in name on entry, the room the whole name needs on return.
    // It is read only when name is given, so a caller asking just for the size need not set it. A
    // name without nameSize stays unwritten, as its room is unknown.
    if (nameSize)
        *nameSize = copyText(info.name, name, name ? *nameSize : 0);
    return 1;
}

// With a null base this only tells whether the card has that BAR.
uint32_t QueryBARBase(int32_t card, uint32_t bar, uint32_t *base)
{
    uint32_t found;
    if (!activeBackend().barBase(card, bar, found))
        return 0;
    if (base)
        *base = found;
    return 1;
}

uint32_t CloseCard(int32_t card)
{
    activeBackend().closeCard(card);
    return 0;
}

// These 13 functions do nothing but must stay exported: DriverBinding counts as bound only when
// all 33 names are found. Their output pointers are never written.
uint32_t WaitForIRQ(int32_t, uint32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t COSWaitForIRQ(int32_t, uint32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGHandleIRQ(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t AbortRequest(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGInit(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGSetTimeout(int32_t, uint32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGSetResetDuration(int32_t, uint32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGPet(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGReadTemp(int32_t, int32_t *) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGReadStatus(int32_t, uint32_t *) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGStart(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGStop(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t EmergencyReboot(void) { return VELDRV_NOT_SUPPORTED; }

// The byte comes back in 16 bits with the upper half zero, so a port nothing decodes reads 00FF
// here and FFFF through InPort.
uint16_t InPortB(uint32_t port) { return static_cast<uint16_t>(portIn(port, PortWidth::Byte)); }
uint16_t OutPortB(uint32_t port, uint8_t value) { return static_cast<uint16_t>(portOut(port, PortWidth::Byte, value)); }
uint16_t InPort(uint32_t port) { return static_cast<uint16_t>(portIn(port, PortWidth::Word)); }
uint16_t OutPort(uint32_t port, uint16_t value) { return static_cast<uint16_t>(portOut(port, PortWidth::Word, value)); }
uint32_t InPortL(uint32_t port) { return portIn(port, PortWidth::DWord); }
uint32_t OutPortL(uint32_t port, uint32_t value) { return portOut(port, PortWidth::DWord, value); }
// The DWord names do exactly what the L names do; both are in the table of names that the binding
// looks up.
uint32_t InPortDWord(uint32_t port) { return portIn(port, PortWidth::DWord); }
uint32_t OutPortDWord(uint32_t port, uint32_t value) { return portOut(port, PortWidth::DWord, value); }

uint16_t RelInPortB(int32_t card, uint32_t offset) { return static_cast<uint16_t>(relIn(card, offset, PortWidth::Byte)); }
uint16_t RelOutPortB(int32_t card, uint32_t offset, uint8_t value)
{
    return static_cast<uint16_t>(relOut(card, offset, PortWidth::Byte, value));
}
uint16_t RelInPort(int32_t card, uint32_t offset) { return static_cast<uint16_t>(relIn(card, offset, PortWidth::Word)); }
uint16_t RelOutPort(int32_t card, uint32_t offset, uint16_t value)
{
    return static_cast<uint16_t>(relOut(card, offset, PortWidth::Word, value));
}
uint32_t RelInPortL(int32_t card, uint32_t offset) { return relIn(card, offset, PortWidth::DWord); }
uint32_t RelOutPortL(int32_t card, uint32_t offset, uint32_t value) { return relOut(card, offset, PortWidth::DWord, value); }
uint32_t RelInPortDWord(int32_t card, uint32_t offset) { return relIn(card, offset, PortWidth::DWord); }
uint32_t RelOutPortDWord(int32_t card, uint32_t offset, uint32_t value)
{
    return relOut(card, offset, PortWidth::DWord, value);
}

// Returns 0 for an unknown card, leaving slot untouched, but 1 for a known card without a PCI
// address. Passing a null slot asks for the size alone.
uint32_t veldrv_card_slot(int32_t card, char *slot, uint32_t size)
{
    veldrv::CardInfo info;
    return activeBackend().cardInfo(card, info) ? copyText(info.slot, slot, size) : 0;
}

const char *veldrv_messages(void)
{
    // Both are created on first use and may report problems while being set up, so they are
    // touched before the lines are collected.
    activeBackend();
    veldrv::Trace::active();
    // A copy, so the text stays put while later reports grow the library's own.
    static std::string text;
    // Each call assigns this string again, so a caller should copy the text before calling a
    // second time.
    text = veldrv::reportedLines();
    return text.c_str();
}

} // extern "C"
