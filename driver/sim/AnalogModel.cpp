#include "AnalogModel.h"

#include "CardModels.h"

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

constexpr int nominalStep = 128;           // anchor of a perfect channel, in trim steps
constexpr uint16_t fullScaleWindow = 61440; // lowest full-scale word

} // namespace

const OutputRange *rangeOf(uint8_t rangeRegister)
{
    return rangeRegister < outputRanges.size() ? &outputRanges[rangeRegister] : nullptr;
}

ChannelAnchors channelAnchors(uint32_t cardBase, int channel, int range)
{
    // The offset error moves the minimum-scale anchor; offset and gain error together the
    // full-scale one. Both stay within 128 +/- 70 steps, well inside the 0..255 trim bytes.
    const int minStep = nominalStep + channelError(cardBase, channel) + rangeError(cardBase, range);
    const int fullStep = nominalStep + channelError(~cardBase, channel) + rangeError(cardBase ^ 0xA5A5u, range);
    return {static_cast<uint16_t>(16 * minStep), static_cast<uint16_t>(fullScaleWindow + 16 * fullStep)};
}

std::optional<double> outputValue(uint32_t cardBase, int channel, uint8_t rangeRegister, uint16_t word)
{
    const OutputRange *range = rangeOf(rangeRegister);
    if (!range)
        return std::nullopt;
    const ChannelAnchors anchors = channelAnchors(cardBase, channel, rangeRegister);
    const double fraction = (double(word) - anchors.minScaleWord) / (double(anchors.fullScaleWord) - anchors.minScaleWord);
    return range->minimum + (range->maximum - range->minimum) * fraction;
}

CalibrationBlock factoryBlock(uint32_t cardBase)
{
    CalibrationBlock block{};
    for (int range = 0; range < rangeCount; ++range) {
        for (int channel = 0; channel < maxChannels; ++channel) {
            const ChannelAnchors anchors = channelAnchors(cardBase, channel, range);
            block[minScaleTrimOffset(range, channel)] = static_cast<uint8_t>(anchors.minScaleWord / 16);
            block[fullScaleTrimOffset(range, channel)] =
                static_cast<uint8_t>(255 - (anchors.fullScaleWord - fullScaleWindow) / 16);
        }
    }
    for (size_t i = 0; i < factoryPattern.size(); ++i)
        block[factoryPatternOffset + i] = factoryPattern[i];
    return block;
}

} // namespace veldrv
