// How use moves a simulated card's natural points over the days, and the file that keeps it.
//
// Drift grows with the square root of the time in use, as a random walk does, so ageing a
// card twice by half the time moves its points as far, on average, as ageing it once. In a
// year most channels drift by less than the room their residual leaves inside one trim step;
// about one channel in eight drifts well past it.
//
// File layout (native byte order, 272 bytes):
//   0   char[8]     "VELDRVAG"
//   8   uint32      layout version, 1
//   12  uint32      days of use since new
//   16  double[32]  drift of channel 0's minimum-scale point, of its full-scale point, then
//                   channel 1's, ... [words]
#pragma once

#include "AnalogModel.h"
#include "CardModels.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace veldrv {

// Most days one ageing may add: a century.
inline constexpr int longestAgeing = 36500;
// Largest drift in a year of a steady channel's point, and least and largest of a weak one's
// [words]. A new point lies up to largestStepResidual off its step, so after a year a steady
// channel stays within one trim step of the range's span and a weak one is past it.
inline constexpr double steadyDriftPerYear = 6;
inline constexpr double weakDriftPerYearLeast = 24;
inline constexpr double weakDriftPerYearMost = 48;
// How far ageing may take a point in all [words]: 50 trim steps.
inline constexpr double largestDrift = 800;

struct CardAgeing {
    uint32_t days = 0;                               // days of use since new
    std::array<ChannelDrift, maxChannels> drift{};  // how far each channel's points moved [words]

    bool operator==(const CardAgeing &) const = default;
};

// ageing after days more days of use (1..longestAgeing), the drift chosen by seed: each channel
// is weak with a chance of one in eight.
CardAgeing aged(const CardAgeing &ageing, int days, uint64_t seed);

inline constexpr size_t ageingFileSize = 272;
std::array<uint8_t, ageingFileSize> encodeAgeing(const CardAgeing &ageing);
// Nothing when bytes are not a file of this layout.
std::optional<CardAgeing> decodeAgeing(std::span<const uint8_t> bytes);

} // namespace veldrv
