// Layout of a card's 256-byte calibration block (the ports at its BAR 3 base).
#pragma once

#include <array>
#include <cstdint>

namespace veldrv {

inline constexpr int calibrationBlockSize = 256;
using CalibrationBlock = std::array<uint8_t, calibrationBlockSize>;

inline constexpr int rangeCount = 7; // range indices 0..6 have trims

// Minimum-scale trim byte: the output word at minimum scale, divided by 16.
constexpr int minScaleTrimOffset(int range, int channel) { return range * 32 + channel * 2; }
// Full-scale trim byte, stored inverted: 255 - (word at full scale - 61440) / 16.
constexpr int fullScaleTrimOffset(int range, int channel) { return range * 32 + channel * 2 + 1; }
// Range register of a channel: the range index it outputs in.
constexpr int rangeRegisterOffset(int channel) { return 0xF0 + channel; }

// Bytes 0xE0..0xEF hold this fixed pattern in a block fresh from the factory.
inline constexpr int factoryPatternOffset = 0xE0;
inline constexpr std::array<uint8_t, 16> factoryPattern{
    'V', 'E', 'L', 'D', 'R', 'V', ' ', 'S', 'I', 'M', ' ', 'C', 'A', 'R', 'D', ' '};

} // namespace veldrv
