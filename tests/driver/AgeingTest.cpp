// How ageing moves a card's natural points: by seed, with the square root of the days, and a
// year of it leaves most channels within one trim step at their factory trims and a few past.
#include "Ageing.h"
#include "AnalogModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace veldrv;

// Whether the channel, aged so, reads within one trim step (16 words of the range's span) of
// both targets at its factory trims in every range.
bool withinOneStep(uint32_t base, int channel, const ChannelDrift &drift)
{
    const CalibrationBlock block = factoryBlock(base);
    for (int range = 0; range < rangeCount; ++range) {
        const OutputRange &r = outputRanges[range];
        const double limit = 16 * (r.maximum - r.minimum) / 65536;
        const auto minWord = static_cast<uint16_t>(16 * block[minScaleTrimOffset(range, channel)]);
        const auto fullWord = static_cast<uint16_t>(61440 + 16 * (255 - block[fullScaleTrimOffset(range, channel)]));
        if (std::abs(*outputValue(base, channel, uint8_t(range), minWord, drift) - r.minimum) > limit ||
            std::abs(*outputValue(base, channel, uint8_t(range), fullWord, drift) - r.maximum) > limit)
            return false;
    }
    return true;
}

TEST(Ageing, IsDecidedByTheSeedAndAddsUp)
{
    const CardAgeing year = aged({}, 365, 7);
    EXPECT_EQ(year.days, 365u);
    EXPECT_EQ(aged({}, 365, 7), year);
    EXPECT_NE(aged({}, 365, 8).drift, year.drift);
    const CardAgeing twice = aged(year, 100, 8);
    EXPECT_EQ(twice.days, 465u);
    const CardAgeing more = aged({}, 100, 8);
    for (int channel = 0; channel < maxChannels; ++channel) {
        EXPECT_DOUBLE_EQ(twice.drift[channel].minScale, year.drift[channel].minScale + more.drift[channel].minScale);
        EXPECT_DOUBLE_EQ(twice.drift[channel].fullScale, year.drift[channel].fullScale + more.drift[channel].fullScale);
    }
}

TEST(Ageing, GrowsWithTheSquareRootOfTheDays)
{
    const CardAgeing year = aged({}, 365, 3);
    const CardAgeing fourYears = aged({}, 4 * 365, 3);
    for (int channel = 0; channel < maxChannels; ++channel) {
        EXPECT_NEAR(fourYears.drift[channel].minScale, 2 * year.drift[channel].minScale, 1e-9);
        EXPECT_NEAR(fourYears.drift[channel].fullScale, 2 * year.drift[channel].fullScale, 1e-9);
    }
}

TEST(Ageing, NeverTakesAPointBeyondFiftyTrimSteps)
{
    CardAgeing ageing;
    for (uint64_t seed = 0; seed < 40; ++seed)
        ageing = aged(ageing, longestAgeing, seed);
    for (const ChannelDrift &drift : ageing.drift) {
        EXPECT_LE(std::abs(drift.minScale), largestDrift);
        EXPECT_LE(std::abs(drift.fullScale), largestDrift);
    }
    EXPECT_EQ(ageing.days, 40u * longestAgeing);
}

// A recalibration after a year: on every card and seed most channels are still within one
// trim step, the steady ones always; about one in eight, by seed, is past it.
TEST(Ageing, AfterAYearMostChannelsAreWithinOneStepAndAFewPast)
{
    int channels = 0, past = 0, cardsWithOnePast = 0, cards = 0;
    for (const uint32_t base : {0xE800u, 0xD800u, 0x1000u}) {
        for (uint64_t seed = 0; seed < 100; ++seed) {
            const CardAgeing ageing = aged({}, 365, seed);
            int pastOnCard = 0;
            for (int channel = 0; channel < maxChannels; ++channel) {
                const ChannelDrift &drift = ageing.drift[channel];
                const bool weak = std::max(std::abs(drift.minScale), std::abs(drift.fullScale)) > steadyDriftPerYear;
                const bool within = withinOneStep(base, channel, drift);
                EXPECT_EQ(within, !weak) << std::hex << base << std::dec << " seed " << seed << " channel " << channel;
                pastOnCard += within ? 0 : 1;
            }
            EXPECT_LE(pastOnCard, maxChannels / 2) << "seed " << seed;
            channels += maxChannels;
            past += pastOnCard;
            cardsWithOnePast += pastOnCard > 0 ? 1 : 0;
            ++cards;
        }
    }
    EXPECT_GT(past, channels / 12);
    EXPECT_LT(past, channels / 6);
    EXPECT_GT(cardsWithOnePast, cards * 8 / 10);
    // A week of use moves no channel past one step.
    for (uint64_t seed = 0; seed < 20; ++seed)
        for (int channel = 0; channel < maxChannels; ++channel)
            EXPECT_TRUE(withinOneStep(0xE800, channel, aged({}, 7, seed).drift[channel])) << seed << " " << channel;
}

TEST(AgeingFile, KeepsEverythingAndRefusesWhatItDidNotWrite)
{
    const CardAgeing ageing = aged(aged({}, 365, 1), 12, 2);
    auto bytes = encodeAgeing(ageing);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VELDRVAG");
    ASSERT_TRUE(decodeAgeing(bytes));
    EXPECT_EQ(*decodeAgeing(bytes), ageing);

    EXPECT_FALSE(decodeAgeing(std::span(bytes).first(ageingFileSize - 1)));
    auto wrongVersion = bytes;
    wrongVersion[8] = 2;
    EXPECT_FALSE(decodeAgeing(wrongVersion));
    auto wrongMagic = bytes;
    wrongMagic[0] = 'X';
    EXPECT_FALSE(decodeAgeing(wrongMagic));
    for (const double wrong : {std::nan(""), largestDrift + 1}) {
        auto wrongDrift = encodeAgeing({});
        std::memcpy(wrongDrift.data() + 16 + 8 * 5, &wrong, sizeof wrong);
        EXPECT_FALSE(decodeAgeing(wrongDrift)) << wrong;
    }
}

} // namespace
