// The points between the ends as plain functions: their words evenly spaced between the trims,
// their targets on the trims' line, their labels; and their judgement with the ends'.
#include "Conformity.h"
#include "Contains.h"
#include "RunJudgement.h"
#include "ScalePoints.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using autocal::Phase;
using autocal::Step;
using autocal::Verdict;

TEST(ScalePoints, WordsAreEvenlySpacedBetweenTheTrimsToTheNearestWord)
{
    const struct {
        int minWord, fullWord, points;
        std::vector<int> words;
    } cases[] = {
        {2048, 63488, 2, {2048, 63488}},
        {2048, 63488, 5, {2048, 17408, 32768, 48128, 63488}},
        // 65504 words in three: 21834.67 each, rounded to the nearest word.
        {16, 65520, 4, {16, 21851, 43685, 65520}},
        {0, 65520, 11, {0, 6552, 13104, 19656, 26208, 32760, 39312, 45864, 52416, 58968, 65520}},
    };
    for (const auto &c : cases) {
        std::vector<int> words;
        for (int index = 0; index < c.points; ++index)
            words.push_back(autocal::pointWord(c.minWord, c.fullWord, index, c.points));
        EXPECT_EQ(words, c.words) << c.points << " points";
    }
}

// A point's target is what its word drives on the line the trims set, not its nominal value:
// a word rounded by a third of a word is judged a third of a word's output off the nominal.
TEST(ScalePoints, TargetIsOnTheTrimsLineAndTheNominalIsTheShareOfTheSpan)
{
    constexpr int PlusMinus10V = 5, FourTo20mA = 6;
    EXPECT_DOUBLE_EQ(autocal::lineTarget(PlusMinus10V, 2048, 63488, 32768), 0);
    EXPECT_DOUBLE_EQ(autocal::lineTarget(PlusMinus10V, 2048, 63488, 2048), -10);
    EXPECT_DOUBLE_EQ(autocal::lineTarget(PlusMinus10V, 16, 65520, 21851), -10 + 20 * 21835.0 / 65504);
    EXPECT_NEAR(autocal::lineTarget(PlusMinus10V, 16, 65520, 21851) - autocal::pointNominal(PlusMinus10V, 1, 4),
                20.0 / 65504 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(autocal::pointNominal(FourTo20mA, 2, 5), 12);

    const std::vector<autocal::IntermediatePoint> between = autocal::intermediatePoints(FourTo20mA, 4);
    ASSERT_EQ(between.size(), 2u);
    EXPECT_EQ(between[0].index, 1);
    EXPECT_EQ(autocal::nominalText(between[0].nominal, FourTo20mA), "9.3333 mA");
    EXPECT_EQ(autocal::shareText(2, 4), "66.7 %");
    EXPECT_TRUE(autocal::intermediatePoints(FourTo20mA, 2).empty());
    EXPECT_EQ(autocal::pointsTestedText(PlusMinus10V, 5),
              "at 5 points from minimum to full scale (-10 V, -5 V, 0 V, 5 V and 10 V)");
}

// A verification of +/-10V at 5 points on one channel, two readings a point, with a meter of
// fixed figures; the ends 0.2 mV off, the points between as each case says. The limit is one
// trim step (4.883 mV); U at 0 V is some 0.07 mV.
class Between : public ::testing::Test {
protected:
    void SetUp() override
    {
        result.spec.range = 5;
        result.spec.verifyOnly = true;
        result.spec.points = 5;
        result.spec.channels = {0};
        result.limit = {autocal::defaultLimit(5), autocal::LimitSource::Default, {}};
        meter.meterRange = 10;
        meter.readingPpm = 35;
        meter.rangePpm = 5;
        meter.accuracy = "VOLT:10=35+5 (test)";
        meter.resolution = 30e-6;
    }

    // Judges the channel with the ends offEnd and the points at -5, 0 and 5 V off by off.
    const autocal::ChannelResult &judged(double offEnd, const std::array<double, 3> &off)
    {
        autocal::ChannelResult row;
        row.intermediate = autocal::intermediatePoints(5, 5);
        result.channels = {row};
        for (int index = 0; index < 5; ++index) {
            const Step step = index == 0 ? Step::MinScale : index == 4 ? Step::FullScale : Step::Intermediate;
            const double target = -10 + 5 * index;
            const double offset = index == 0 || index == 4 ? offEnd : off[static_cast<size_t>(index - 1)];
            for (const double scatter : {-10e-6, 10e-6}) {
                result.readings.push_back({.channel = 0, .step = step, .phase = Phase::AsFound, .word = 2048 + 15360 * index,
                                           .target = target, .value = target + offset + scatter,
                                           .point = step == Step::Intermediate ? index : 0});
            }
        }
        autocal::judgeChannels(result, meter);
        return result.channels.front();
    }

    autocal::RunResult result;
    autocal::MeterFigures meter;
};

TEST_F(Between, EachPointIsJudgedAndTheWorstDecidesTheChannel)
{
    const struct {
        std::array<double, 3> off; // at -5, 0 and 5 V
        Verdict channel;
        Verdict atZero;
    } cases[] = {
        {{0.001, 0.0013, 0.001}, Verdict::Pass, Verdict::Pass},                     // a bow of 4 words
        {{0.001, 0.00487, 0.001}, Verdict::Indeterminate, Verdict::Indeterminate}, // within U of the limit
        {{0.001, -0.006, 0.001}, Verdict::Fail, Verdict::Fail},
        {{0.006, 0.0013, 0.001}, Verdict::Fail, Verdict::Pass},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.off[1]);
        result.readings.clear();
        const autocal::ChannelResult &row = judged(0.0002, c.off);
        EXPECT_EQ(row.verdict, c.channel);
        ASSERT_EQ(row.intermediate.size(), 3u);
        EXPECT_EQ(row.intermediate[1].result.asFoundVerdict, c.atZero);
        EXPECT_NEAR(*row.intermediate[1].result.asFoundError, c.off[1], 1e-12);
        EXPECT_EQ(row.minScale.asFoundVerdict, Verdict::Pass);
        EXPECT_EQ(row.fullScale.asFoundVerdict, Verdict::Pass);
        EXPECT_EQ(autocal::runVerdict(result.channels), c.channel);
    }
    // A budget per point, in order, each labelled with its nominal value.
    ASSERT_EQ(result.budgets.size(), 5u);
    for (size_t place = 0; place < 5; ++place)
        EXPECT_EQ(result.budgets[place].target, -10 + 5.0 * static_cast<double>(place));
    EXPECT_LT(result.budgets[2].expanded, result.budgets[4].expanded) << "the accuracy counts the reading";
}

// A channel that fails only between its ends says where, and that the trims cannot help; one
// whose end fails too is out of the limit, nothing more to say (a calibration may bring it in).
TEST_F(Between, FailingOnlyBetweenTheEndsIsDiagnosedWhere)
{
    const autocal::ChannelResult &one = judged(0.0002, {0.001, -0.006, 0.001});
    EXPECT_EQ(one.diagnosis, "Channel 0: as found, at 0 V (50 % of the span) the error -6.000 mV +/- " +
                                 autocal::smallValueText(*one.intermediate[1].result.asFoundUncertainty, 5) +
                                 " is beyond the limit of +/-4.883 mV while neither end is beyond it. The output is "
                                 "not straight enough between the trims for this limit (non-linearity), which a "
                                 "calibration, setting only the ends, cannot correct.");

    result.readings.clear();
    const autocal::ChannelResult &two = judged(0.0002, {0.0055, -0.006, 0.001});
    EXPECT_TRUE(contains(two.diagnosis, "Channel 0: as found, at -5 V and 0 V the error is beyond the limit of "
                                        "+/-4.883 mV while neither end is beyond it, worst at 0 V (50 % of the span): "
                                        "-6.000 mV"))
        << two.diagnosis;

    result.readings.clear();
    EXPECT_TRUE(judged(0.006, {0.001, -0.006, 0.001}).diagnosis.empty());
}

// The card as returned after a calibration whose trims were undone is judged as found at every
// point; the statement of conformity names the points.
TEST_F(Between, AsReturnedCountsThePointsBetweenAndTheStatementNamesThem)
{
    judged(0.0002, {0.001, -0.006, 0.001});
    result.spec.verifyOnly = false;
    result.returnedAsFound = true;
    autocal::judgeAsReturned(result);
    EXPECT_EQ(result.channels[0].verdict, Verdict::Fail);
    EXPECT_EQ(autocal::asFoundCondition(result), "out of limits on channel 0");
    EXPECT_EQ(autocal::conformityStatement(result),
              "Channel 0 does not conform to the test limit. Tested at 5 points from minimum to full scale (-10 V, "
              "-5 V, 0 V, 5 V and 10 V). Not adjusted: the calibration block was returned as found.");

    result.channels[0].intermediate[2].result.asFoundError.reset();
    result.channels[0].verdict = Verdict::Pass;
    autocal::judgeAsReturned(result);
    EXPECT_EQ(result.channels[0].verdict, Verdict::NotRun) << "a point not measured as found";
}

} // namespace
