#include "AnalogModel.h"

#include "CardModels.h"

#include <cmath>

namespace veldrv {
namespace {

// Spreads nearby bases over the whole 32-bit range, so neighbouring cards differ.
uint32_t mixed(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Anchor error of a channel in trim steps, -50..50, scattered by the seed; a value an earlier
// channel of the card already has moves on to the next free one, so the 16 channels differ.
int channelError(uint32_t seed, int channel)
{
    std::array<bool, 101> taken{};
    int error = 0;
    for (int each = 0; each <= channel; ++each) {
        uint32_t candidate = mixed(seed + 0x2545F491u * static_cast<uint32_t>(each)) % 101;
        while (taken[candidate])
            candidate = (candidate + 1) % 101;
        taken[candidate] = true;
        error = static_cast<int>(candidate) - 50;
    }
    return error;
}

// The same analog path behaves slightly differently in each range: -20..20 trim steps,
// shared by the channels of a card so they stay different from each other.
int rangeError(uint32_t seed, int range)
{
    return static_cast<int>(mixed(seed + 0x9E3779B9u * static_cast<uint32_t>(range + 1)) % 41) - 20;
}

// A fraction within 0..1 (both excluded), scattered by the seed.
double fractionOf(uint32_t seed)
{
    return (mixed(seed) % 4096 + 0.5) / 4096;
}

// How far a natural point lies off the trim step nearest to it, within +/-largestStepResidual
// words; each point of each channel and range has its own.
double stepResidual(uint32_t seed, int channel, int range)
{
    const uint32_t at = seed + 0x27D4EB2Fu * static_cast<uint32_t>(channel + 1) + 0x165667B1u * static_cast<uint32_t>(range + 1);
    return largestStepResidual * (2 * fractionOf(at) - 1);
}

// The bow of a channel's converter, the same in every range: 1 to largestBow words either way.
double channelBow(uint32_t seed, int channel)
{
    const uint32_t at = seed ^ (0x5BD1E995u * static_cast<uint32_t>(channel + 1));
    const double size = 1 + (largestBow - 1) * fractionOf(at);
    return mixed(at + 1) % 2 ? size : -size;
}

constexpr int nominalStep = 128;            // natural point of a perfect channel, in trim steps
constexpr double fullScaleWindow = 61440;   // lowest full-scale word
constexpr double trimStep = 16;             // words per trim step

} // namespace

const OutputRange *rangeOf(uint8_t rangeRegister)
{
    return rangeRegister < outputRanges.size() ? &outputRanges[rangeRegister] : nullptr;
}

ChannelAnchors channelAnchors(uint32_t cardBase, int channel, int range, const ChannelDrift &drift)
{
    // The offset error moves the minimum-scale point; offset and gain error together the
    // full-scale one. Both stay within 128 +/- 70 steps, well inside the 0..255 trim bytes.
    const int minStep = nominalStep + channelError(cardBase, channel) + rangeError(cardBase, range);
    const int fullStep = nominalStep + channelError(~cardBase, channel) + rangeError(cardBase ^ 0xA5A5u, range);
    return {trimStep * minStep + stepResidual(cardBase, channel, range) + drift.minScale,
            fullScaleWindow + trimStep * fullStep + stepResidual(~cardBase, channel, range) + drift.fullScale,
            channelBow(cardBase, channel)};
}

std::optional<double> outputValue(uint32_t cardBase, int channel, uint8_t rangeRegister, uint16_t word,
                                  const ChannelDrift &drift)
{
    const OutputRange *range = rangeOf(rangeRegister);
    if (!range)
        return std::nullopt;
    const ChannelAnchors anchors = channelAnchors(cardBase, channel, rangeRegister, drift);
    const double wordSpan = anchors.fullScaleWord - anchors.minScaleWord;
    const double straight = (word - anchors.minScaleWord) / wordSpan;
    // A parabola through both natural points, anchors.bow words high half way between them.
    const double fraction = straight + anchors.bow * 4 * straight * (1 - straight) / wordSpan;
    return range->minimum + (range->maximum - range->minimum) * fraction;
}

CalibrationBlock factoryBlock(uint32_t cardBase)
{
    CalibrationBlock block{};
    for (int range = 0; range < rangeCount; ++range) {
        for (int channel = 0; channel < maxChannels; ++channel) {
            const ChannelAnchors anchors = channelAnchors(cardBase, channel, range);
            block[minScaleTrimOffset(range, channel)] = static_cast<uint8_t>(std::lround(anchors.minScaleWord / trimStep));
            block[fullScaleTrimOffset(range, channel)] =
                static_cast<uint8_t>(255 - std::lround((anchors.fullScaleWord - fullScaleWindow) / trimStep));
        }
    }
    for (size_t i = 0; i < factoryPattern.size(); ++i)
        block[factoryPatternOffset + i] = factoryPattern[i];
    return block;
}

} // namespace veldrv
