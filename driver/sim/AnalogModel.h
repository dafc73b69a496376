// How a simulated channel's output follows its range register and output word.
//
// Every channel has an offset and a gain error of its own, fixed by the card's base and the
// channel number. They decide the two anchor words of each range: the word at which the output
// is exactly the range's minimum and the word at which it is exactly its full scale. The output
// is linear in the word through both anchors and goes on past them, so the raw word sweeps a
// little beyond both ends of the range. The anchors are whole trim steps (multiples of 16),
// so a calibration can hit them exactly and the factory trims are exact.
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

struct ChannelAnchors {
    uint16_t minScaleWord;  // word giving exactly the minimum, within 0..4080
    uint16_t fullScaleWord; // word giving exactly full scale, within 61440..65520
};

ChannelAnchors channelAnchors(uint32_t cardBase, int channel, int range);

// The channel's output [V, or mA for 4-20mA]; nothing when the register selects no range.
std::optional<double> outputValue(uint32_t cardBase, int channel, uint8_t rangeRegister, uint16_t word);

// A calibration block as the card leaves the factory: range registers 0, every trim byte the
// right one for its channel and range, the fixed pattern at 0xE0.
CalibrationBlock factoryBlock(uint32_t cardBase);

} // namespace veldrv
