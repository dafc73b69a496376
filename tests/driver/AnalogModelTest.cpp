// The analog model and the factory calibration block, for every channel and range.
#include "AnalogModel.h"
#include "CardModels.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace veldrv;

class AnalogModel : public ::testing::TestWithParam<uint32_t> {};

TEST_P(AnalogModel, AnchorsLieInTheirTrimWindowsAndDifferPerChannel)
{
    const uint32_t base = GetParam();
    for (int range = 0; range < rangeCount; ++range) {
        std::set<uint16_t> minWords, fullWords;
        for (int channel = 0; channel < maxChannels; ++channel) {
            const ChannelAnchors a = channelAnchors(base, channel, range);
            SCOPED_TRACE(testing::Message() << "range " << range << " channel " << channel);
            EXPECT_LE(a.minScaleWord, 4080);
            EXPECT_GE(a.fullScaleWord, 61440);
            EXPECT_LE(a.fullScaleWord, 65520);
            EXPECT_EQ(a.minScaleWord % 16, 0);
            EXPECT_EQ(a.fullScaleWord % 16, 0);
            minWords.insert(a.minScaleWord);
            fullWords.insert(a.fullScaleWord);
        }
        EXPECT_EQ(minWords.size(), size_t(maxChannels)) << "range " << range;
        EXPECT_EQ(fullWords.size(), size_t(maxChannels)) << "range " << range;
    }
}

TEST_P(AnalogModel, OutputIsExactAtTheAnchorsAndSweepsPastBothEnds)
{
    const uint32_t base = GetParam();
    for (int range = 0; range < rangeCount; ++range) {
        const OutputRange &r = outputRanges[range];
        for (int channel = 0; channel < maxChannels; ++channel) {
            SCOPED_TRACE(testing::Message() << r.text << " channel " << channel);
            const ChannelAnchors a = channelAnchors(base, channel, range);
            const auto at = [&](uint16_t word) { return *outputValue(base, channel, uint8_t(range), word); };
            EXPECT_DOUBLE_EQ(at(a.minScaleWord), r.minimum);
            EXPECT_DOUBLE_EQ(at(a.fullScaleWord), r.maximum);
            EXPECT_LT(at(0), r.minimum);
            EXPECT_GT(at(65535), r.maximum);
            // Slightly past: never more than a tenth of the span beyond either end.
            EXPECT_GT(at(0), r.minimum - (r.maximum - r.minimum) / 10);
            EXPECT_LT(at(65535), r.maximum + (r.maximum - r.minimum) / 10);
            EXPECT_LT(at(a.minScaleWord), at(a.minScaleWord + 16)) << "one trim step must move the output";
        }
    }
}

TEST_P(AnalogModel, FactoryTrimsEncodeTheAnchors)
{
    const uint32_t base = GetParam();
    const CalibrationBlock block = factoryBlock(base);
    for (int range = 0; range < rangeCount; ++range) {
        for (int channel = 0; channel < maxChannels; ++channel) {
            const ChannelAnchors a = channelAnchors(base, channel, range);
            EXPECT_EQ(16 * block[minScaleTrimOffset(range, channel)], a.minScaleWord);
            EXPECT_EQ(61440 + 16 * (255 - block[fullScaleTrimOffset(range, channel)]), a.fullScaleWord);
        }
    }
    for (int channel = 0; channel < maxChannels; ++channel)
        EXPECT_EQ(block[rangeRegisterOffset(channel)], 0);
    EXPECT_EQ(std::string(block.begin() + 0xE0, block.begin() + 0xF0), "VELDRV SIM CARD ");
}

INSTANTIATE_TEST_SUITE_P(CardBases, AnalogModel, ::testing::Values(0xE800u, 0xD800u, 0x0000u, 0x1000u, 0xFF00u));

TEST(AnalogModelRanges, DifferentCardsHaveDifferentErrors)
{
    EXPECT_NE(factoryBlock(0xE800), factoryBlock(0xD800));
    EXPECT_EQ(factoryBlock(0xE800), factoryBlock(0xE800));
}

TEST(AnalogModelRanges, RegisterAboveSixGivesNoOutput)
{
    for (const uint8_t value : {7, 8, 0x80, 0xFF})
        EXPECT_FALSE(outputValue(0xE800, 0, value, 32768).has_value()) << int(value);
    EXPECT_EQ(outputRanges[6].unit, "mA");
    EXPECT_EQ(outputRanges[5].text, "+/-10V");
}

} // namespace
