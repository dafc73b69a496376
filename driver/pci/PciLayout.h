// How a card of the family shows itself on the PCI bus: the one place that says which BAR
// holds what.
#pragma once

#include <array>
#include <cstdint>

namespace veldrv {

// Device identifiers of the family; the vendor identifier is a setting (VELDRV_PCI_VENDOR).
inline constexpr std::array<uint32_t, 7> familyDeviceIds{0x48A8, 0x48B0, 0x48D0, 0x48D8, 0x48E0, 0x48E8, 0x48F0};

// The card's registers (output words, status bytes) are the I/O region of BAR 2: its start
// is the base QueryCardInfo reports. BAR 3 is the calibration block, so QueryBARBase(card, 3)
// is the start of BAR 3 as the kernel assigned it. A card without an I/O region in either
// is left out.
inline constexpr int cardBaseBar = 2;
inline constexpr int calibrationBar = 3;

// The programs keep a base in 16 bits, so a region the card needs must lie below this port.
inline constexpr uint32_t highestAddressablePort = 0xFFFF;

// BARs 0 to 5 are the first six lines of a device's sysfs "resource" file.
inline constexpr int barCount = 6;

// Flag of an I/O port region in the "resource" file (the kernel's IORESOURCE_IO).
inline constexpr uint64_t ioResourceFlag = 0x100;

} // namespace veldrv
