// How a simulated channel's output follows its range register and output word.
//
// Every channel has an offset and a gain error of its own, fixed by the card's base and the
// channel number. They decide the two natural points of each range: the word (a fraction of
// a word, as on a real card) at which the output is exactly the range's minimum and the one at
// which it is exactly its full scale. They lie between trim steps, so the nearest trims (the
// factory's) leave up to half a step of error. Between them the output bows away from the
// straight line by a few words (integral non-linearity), and it goes on past them, so the raw
// word sweeps a little beyond both ends of the range. Ageing moves the natural points.
#pragma once

#include "CalibrationBlock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace veldrv {

struct OutputRange {
    std::string_view text; // as the calibration utility lists it
    double minimum;        // output at minimum scale [unit]
    double maximum;        // output at full scale [unit]
    std::string_view unit; // "V" or "mA"
};

// Indexed by the value of a range register.
inline constexpr std::array<OutputRange, rangeCount> outputRanges{{
    {"0-5V", 0.0, 5.0, "V"},
    {"0-2.5V", 0.0, 2.5, "V"},
    {"0-10V", 0.0, 10.0, "V"},
    {"+/-5V", -5.0, 5.0, "V"},
    {"+/-2.5V", -2.5, 2.5, "V"},
    {"+/-10V", -10.0, 10.0, "V"},
    {"4-20mA", 4.0, 20.0, "mA"},
}};

// The range a register value selects, or nothing for a value above 6 (no output).
const OutputRange *rangeOf(uint8_t rangeRegister);

// Farthest a new card's natural point lies from its nearest trim step [words]; a little short
// of half a step (8), so that the nearest step is never a tie a meter could not settle.
inline constexpr double largestStepResidual = 7.5;
// Largest integral non-linearity of a channel at mid-scale [words].
inline constexpr double largestBow = 4.0;

// How far ageing has moved a channel's natural points, the same in every range [words].
struct ChannelDrift {
    double minScale = 0;  // of the minimum-scale point
    double fullScale = 0; // of the full-scale point

    bool operator==(const ChannelDrift &) const = default;
};

struct ChannelAnchors {
    double minScaleWord;  // natural minimum-scale point, within 0..4080 when new [words]
    double fullScaleWord; // natural full-scale point, within 61440..65520 when new [words]
    double bow;           // output's departure from the straight line at mid-scale [words]
};

// The channel's natural points in range, as new or moved by drift.
ChannelAnchors channelAnchors(uint32_t cardBase, int channel, int range, const ChannelDrift &drift = {});

// The channel's output [V, or mA for 4-20mA]; nothing when the register selects no range.
std::optional<double> outputValue(uint32_t cardBase, int channel, uint8_t rangeRegister, uint16_t word,
                                  const ChannelDrift &drift = {});

// A calibration block as the card leaves the factory: range registers 0, every trim byte the
// nearest step to its channel's natural point in its range, the fixed pattern at 0xE0.
CalibrationBlock factoryBlock(uint32_t cardBase);

} // namespace veldrv
