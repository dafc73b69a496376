// The analog model and the factory calibration block, for every channel and range: natural
// points between trim steps, the factory trims the nearest ones, the bow between them.
#include "AnalogModel.h"
#include "CardModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace veldrv;

// One trim count is worth 16 words, so a byte from 0 to 255 covers words 0 to 4080; a trim of 100
// gives word 1600.
uint16_t minScaleTrimWord(const CalibrationBlock &block, int range, int channel)
{
    return static_cast<uint16_t>(16 * block[minScaleTrimOffset(range, channel)]);
}

// This trim counts downwards: 255 gives word 61440 and 0 gives 65520, so a larger byte means a
// lower word. A trim of 100 gives 61440 + 16 * 155 = 63920.
uint16_t fullScaleTrimWord(const CalibrationBlock &block, int range, int channel)
{
    return static_cast<uint16_t>(61440 + 16 * (255 - block[fullScaleTrimOffset(range, channel)]));
}

// The output's departure from the straight line through the natural points at word [words].
double bowAt(uint32_t base, int channel, int range, uint16_t word)
{
    // The range has to be one that has an output, since the optional from outputValue is
    // dereferenced below without a test.
    const OutputRange &r = outputRanges[range];
    const ChannelAnchors a = channelAnchors(base, channel, range);
    // Converts output units to words, so that bows in volts and in milliamperes can be compared.
    // With natural points at 2048 and 63488 and a span of 20 units, a unit is 61440 / 20 = 3072
    // words, and a departure of 0.001 units is about 3.1 words.
    const double wordsPerUnit = (a.fullScaleWord - a.minScaleWord) / (r.maximum - r.minimum);
    const double straight = r.minimum + (word - a.minScaleWord) / wordsPerUnit;
    return (*outputValue(base, channel, uint8_t(range), word) - straight) * wordsPerUnit;
}

// The parameter is the card's base address, from which the anchors and the factory block are
// computed.
class AnalogModel : public ::testing::TestWithParam<uint32_t> {};

TEST_P(AnalogModel, NaturalPointsLieInTheirTrimWindowsAndDifferPerChannel)
{
    const uint32_t base = GetParam();
    for (int range = 0; range < rangeCount; ++range) {
        std::set<double> minWords, fullWords;
        for (int channel = 0; channel < maxChannels; ++channel) {
            const ChannelAnchors a = channelAnchors(base, channel, range);
            SCOPED_TRACE(testing::Message() << "range " << range << " channel " << channel);
            // These limits are the first and last words the two trim bytes can reach; no trim
            // could bring a natural point outside them onto its target.
            EXPECT_GE(a.minScaleWord, 0);
            EXPECT_LE(a.minScaleWord, 4080);
            EXPECT_GE(a.fullScaleWord, 61440);
            EXPECT_LE(a.fullScaleWord, 65520);
            // Points are compared as whole trim steps, not as exact words: 1600 and 1607 both
            // round to step 100 and would collide, while 1610 rounds to 101. The sets reach
            // maxChannels only if every channel has a step of its own in that range.
            minWords.insert(std::round(a.minScaleWord / 16));
            fullWords.insert(std::round(a.fullScaleWord / 16));
        }
        EXPECT_EQ(minWords.size(), size_t(maxChannels)) << "range " << range;
        EXPECT_EQ(fullWords.size(), size_t(maxChannels)) << "range " << range;
    }
}

// The factory trims are the best a calibration can find: each leaves at most half a trim step
// of error and less than either neighbouring trim; over the card the errors spread across the
// whole half step, as on a real card.
TEST_P(AnalogModel, FactoryTrimsAreTheNearestStepsAndLeaveUpToHalfAStep)
{
    const uint32_t base = GetParam();
    const CalibrationBlock block = factoryBlock(base);
    // The errors are fractions of a step, so starting from 0 and 1 lets the first one measured
    // replace both.
    double largest = 0, smallest = 1;
    for (int range = 0; range < rangeCount; ++range) {
        const OutputRange &r = outputRanges[range];
        for (int channel = 0; channel < maxChannels; ++channel) {
            SCOPED_TRACE(testing::Message() << r.text << " channel " << channel);
            // Takes an int so that neighbouring trims can be written as word - 16 and word + 16.
            // The sum has to stay within 0 to 65535, because the cast wraps: -16 would be read as
            // word 65520.
            const auto at = [&](int word) { return *outputValue(base, channel, uint8_t(range), uint16_t(word)); };
            const int minWord = minScaleTrimWord(block, range, channel);
            const int fullWord = fullScaleTrimWord(block, range, channel);
            for (const auto &[word, target] : {std::pair{minWord, r.minimum}, std::pair{fullWord, r.maximum}}) {
                // The step is measured on the output itself, at the trim in question, which makes
                // the error independent of range and unit. If a step is 5.2 mV and the output is
                // 1.3 mV off, the error is 0.25.
                const double step = at(word + 16) - at(word);
                const double error = std::abs(at(word) - target) / step; // in trim steps
                // largestStepResidual is in words, so dividing by 16 turns it into steps; the
                // small addition absorbs floating-point rounding.
                EXPECT_LE(error, largestStepResidual / 16 + 1e-9);
                EXPECT_LT(std::abs(at(word) - target), std::abs(at(word - 16) - target));
                EXPECT_LT(std::abs(at(word) - target), std::abs(at(word + 16) - target));
                largest = std::max(largest, error);
                smallest = std::min(smallest, error);
            }
        }
    }
    // The spread is judged over all ranges and channels together, as a single channel's error may
    // fall anywhere within the half step.
    EXPECT_GT(largest, 0.45);
    EXPECT_LT(smallest, 0.02);
}

TEST_P(AnalogModel, OutputBowsBetweenTheNaturalPointsAndSweepsPastBothEnds)
{
    const uint32_t base = GetParam();
    const CalibrationBlock block = factoryBlock(base);
    std::set<int> bowSizes;
    for (int range = 0; range < rangeCount; ++range) {
        const OutputRange &r = outputRanges[range];
        for (int channel = 0; channel < maxChannels; ++channel) {
            SCOPED_TRACE(testing::Message() << r.text << " channel " << channel);
            const ChannelAnchors a = channelAnchors(base, channel, range);
            // Halfway between the natural points, where the departure from the line is expected to
            // equal the anchor's bow, sign included. Points at 2000 and 63000 give word 32500.
            const auto middle = static_cast<uint16_t>(std::lround((a.minScaleWord + a.fullScaleWord) / 2));
            const double bow = bowAt(base, channel, range, middle);
            EXPECT_GE(std::abs(bow), 1.0);
            EXPECT_LE(std::abs(bow), largestBow);
            EXPECT_NEAR(bow, a.bow, 1e-6);
            // Rounding down keeps upward and downward bows in separate groups: 1.4 counts as 1,
            // but -1.4 as -2.
            bowSizes.insert(static_cast<int>(std::floor(bow)));
            // Next to the natural points the output is straight: the trims see no bow.
            EXPECT_LT(std::abs(bowAt(base, channel, range, minScaleTrimWord(block, range, channel))), 0.01);
            EXPECT_LT(std::abs(bowAt(base, channel, range, fullScaleTrimWord(block, range, channel))), 0.01);
            const auto at = [&](uint16_t word) { return *outputValue(base, channel, uint8_t(range), word); };
            // The lowest and highest words must overshoot the range, so that both end values lie
            // inside the sweep and can be trimmed to.
            EXPECT_LT(at(0), r.minimum);
            EXPECT_GT(at(65535), r.maximum);
            // Slightly past: never more than a tenth of the span beyond either end.
            EXPECT_GT(at(0), r.minimum - (r.maximum - r.minimum) / 10);
            EXPECT_LT(at(65535), r.maximum + (r.maximum - r.minimum) / 10);
        }
    }
    EXPECT_GE(bowSizes.size(), 4u) << "channels bow by different amounts, up and down";
}

TEST_P(AnalogModel, DriftMovesTheNaturalPointsByItsWords)
{
    // Drift is in words and shifts each end on its own, by the same amount in every range. The bow
    // has to stay exactly as it was.
    const uint32_t base = GetParam();
    const ChannelDrift drift{-20.5, 33.25};
    for (int range = 0; range < rangeCount; ++range) {
        const ChannelAnchors a = channelAnchors(base, 3, range);
        const ChannelAnchors moved = channelAnchors(base, 3, range, drift);
        EXPECT_DOUBLE_EQ(moved.minScaleWord, a.minScaleWord - 20.5);
        EXPECT_DOUBLE_EQ(moved.fullScaleWord, a.fullScaleWord + 33.25);
        EXPECT_EQ(moved.bow, a.bow);
        // 20.5 words lower: the word that gave the minimum now gives 20.5 words more.
        const auto word = static_cast<uint16_t>(std::lround(a.minScaleWord));
        // Uses the moved points, because the span has grown by 20.5 + 33.25 = 53.75 words and each
        // word is now worth slightly less.
        const double perWord = (outputRanges[range].maximum - outputRanges[range].minimum) /
                               (moved.fullScaleWord - moved.minScaleWord);
        // The expected value counts from the rounded word. With a natural point at 2000.3 the word
        // is 2000, the moved point is 1979.8 and the output should be 20.2 words above the
        // minimum, give or take a hundredth of a word.
        EXPECT_NEAR(*outputValue(base, 3, uint8_t(range), word, drift) - outputRanges[range].minimum,
                    (word - moved.minScaleWord) * perWord, 0.01 * perWord);
    }
}

// The bases include 0x0000 and 0xFF00, so the limits are also checked near both ends of the 16-bit
// address range.
INSTANTIATE_TEST_SUITE_P(CardBases, AnalogModel, ::testing::Values(0xE800u, 0xD800u, 0x0000u, 0x1000u, 0xFF00u));

TEST(AnalogModelRanges, FactoryBlockHoldsRangeZeroAndThePattern)
{
    const CalibrationBlock block = factoryBlock(0xE800);
    for (int channel = 0; channel < maxChannels; ++channel)
        EXPECT_EQ(block[rangeRegisterOffset(channel)], 0);
    // The end offset is exclusive, so this is 16 bytes, and the trailing space is part of the
    // pattern.
    EXPECT_EQ(std::string(block.begin() + 0xE0, block.begin() + 0xF0), "VELDRV SIM CARD ");
    EXPECT_NE(factoryBlock(0xE800), factoryBlock(0xD800));
    EXPECT_EQ(factoryBlock(0xE800), block);
}

TEST(AnalogModelRanges, RegisterAboveSixGivesNoOutput)
{
    // 7 is the first value past the table. 8 and 0x80 have their low three bits clear, so a model
    // that looked at those bits alone would take them for range 0.
    for (const uint8_t value : {7, 8, 0x80, 0xFF})
        EXPECT_FALSE(outputValue(0xE800, 0, value, 32768).has_value()) << int(value);
    // The register value is the index into outputRanges, so the order of that table matters; these
    // two lines pin its last entries.
    EXPECT_EQ(outputRanges[6].unit, "mA");
    EXPECT_EQ(outputRanges[5].text, "+/-10V");
}

} // namespace
