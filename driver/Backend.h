// The one interface every card backend fills in; the exported C entry points only dispatch to it.
#pragma once

#include <cstdint>
#include <string>

namespace veldrv {

// One card as a backend reports it.
struct CardInfo {
    std::string name;      // model name shown to people
    uint32_t deviceId = 0; // PCI device identifier
    uint32_t base = 0;     // I/O base of the card's registers (output words, status)
    uint32_t bar3Base = 0; // I/O base of BAR 3 (the calibration block)
    std::string slot;      // PCI address, e.g. "0000:03:00.0"; empty for a card on no bus
};

// Width of one port access in bytes.
enum class PortWidth : uint8_t { Byte = 1, Word = 2, DWord = 4 };

// Value a read returns when no card answers: all ones in the access width.
constexpr uint32_t undecodedValue(PortWidth width)
{
    return width == PortWidth::DWord ? 0xFFFFFFFFu : (1u << (8 * static_cast<unsigned>(width))) - 1u;
}

class Backend {
public:
    virtual ~Backend() = default;

    virtual int32_t cardCount() const = 0;
    // The card's identifiers and bases; false for an index outside 0..count-1.
    virtual bool cardInfo(int32_t card, CardInfo &info) const = 0;
    // The I/O base of one of the card's BARs; false for an unknown card or a BAR it lacks.
    virtual bool barBase(int32_t card, uint32_t bar, uint32_t &base) const = 0;

    // Absolute port accesses, little-endian for the wider widths. A read nothing decodes
    // returns undecodedValue(width); a write nothing decodes is dropped.
    virtual uint32_t read(uint32_t port, PortWidth width) = 0;
    virtual void write(uint32_t port, PortWidth width, uint32_t value) = 0;

    // Releases what the backend holds for the card, if anything; the card stays usable.
    virtual void closeCard(int32_t) {}
};

// The backend named by VELDRV_BACKEND ("sim", the default, or "pci"), created on first use
// and kept until the library is unloaded. An unknown name reports one line on standard error
// and gives a backend without cards.
Backend &activeBackend();

} // namespace veldrv
