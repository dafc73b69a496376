// The words a certificate uses for a run's results: condition as received, conformity, TUR.
#include "Conformity.h"
#include "Ranges.h"
#include "SampleRuns.h"

#include <gtest/gtest.h>

namespace {

using autocal::Verdict;

// A run of four channels on +/-10V with a limit of 1 mV; each channel's as-found steps as given.
autocal::RunResult run(const std::vector<std::pair<std::optional<double>, std::optional<Verdict>>> &found)
{
    autocal::RunResult r;
    r.spec.range = 5;
    r.limit = {0.001, autocal::LimitSource::Default, ""};
    for (size_t i = 0; i < found.size(); ++i) {
        autocal::ChannelResult c;
        // Numbered by position, so the second entry of a case is the channel 1 its expected text
        // speaks of.
        c.channel = static_cast<int>(i);
        c.minScale.asFoundError = found[i].first;
        c.minScale.asFoundVerdict = found[i].second;
        // An error of zero is within the limit and carries no verdict, so the minimum-scale values
        // alone decide what each case expects.
        c.fullScale.asFoundError = 0;
        r.spec.channels.push_back(c.channel);
        r.channels.push_back(c);
    }
    return r;
}

} // namespace

TEST(Conformity, ConditionAsReceived)
{
    // A stored verdict goes before the error: 0.0009 is under the 0.001 limit, yet its channel is
    // reported as indeterminate. Without a verdict the size of the error counts, whatever its
    // sign, and an error equal to the limit is still within it.
    const struct {
        std::vector<std::pair<std::optional<double>, std::optional<Verdict>>> found;
        const char *condition;
    } cases[] = {
        {{{0.0002, Verdict::Pass}, {-0.0009, Verdict::Pass}}, "within limits on every channel measured"},
        {{{0.0002, Verdict::Pass}, {0.002, Verdict::Fail}, {0.0009, Verdict::Indeterminate}, {-0.003, Verdict::Fail}},
         "out of limits on channels 1, 3; indeterminate on channel 2"},
        // Older records have no verdicts: the error against the limit alone.
        {{{0.0002, std::nullopt}, {-0.0011, std::nullopt}}, "out of limits on channel 1"},
        {{{0.001, std::nullopt}}, "within limits on every channel measured"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(autocal::asFoundCondition(run(c.found)), c.condition);
    // The helper gives full scale an error of 0, which would count as a measurement; it has to be
    // cleared too before the channel has no as-found error at all.
    auto nothing = run({{std::nullopt, std::nullopt}});
    nothing.channels[0].fullScale.asFoundError.reset();
    EXPECT_EQ(autocal::asFoundCondition(nothing), "not measured");
}

TEST(Conformity, TurIsTheLimitOverTheLargestUncertaintyOfTheRange)
{
    auto r = sample::passedRun().result; // limit 1.2 mV, U 0.462 mV everywhere
    EXPECT_NEAR(autocal::turOfRange(r)->ratio, 0.0012 / 0.000462, 1e-9);
    // The changes to r add up, so each new uncertainty must exceed the one before to become the
    // largest: 0.462, 0.6, 0.7, then 0.8 mV. The reported target moves with it to the end of the
    // range where that value was set.
    r.channels[9].fullScale.asLeftUncertainty = 0.0006; // the largest U decides
    EXPECT_NEAR(autocal::turOfRange(r)->ratio, 2.0, 1e-9);
    EXPECT_EQ(autocal::turOfRange(r)->target, cardmodel::rangeEnds(r.spec.range).maximum);
    r.channels[3].minScale.asFoundUncertainty = 0.0007; // as found counts too
    EXPECT_NEAR(autocal::turOfRange(r)->ratio, 0.0012 / 0.0007, 1e-9);
    EXPECT_EQ(autocal::turOfRange(r)->target, cardmodel::rangeEnds(r.spec.range).minimum);
    // The budgets count beside the channels' own uncertainties: 1.2 mV / 0.8 mV = 1.5, though no
    // step holds more than 0.7 mV.
    r.budgets[1].expanded = 0.0008;
    EXPECT_NEAR(autocal::turOfRange(r)->ratio, 1.5, 1e-9);
    EXPECT_EQ(autocal::turOfRange(r)->uncertainty, 0.0008);

    // Both sources of uncertainty have to be emptied, the budgets and every step, before there is
    // no ratio to give.
    auto none = sample::passedRun().result;
    none.budgets.clear();
    for (auto &c : none.channels)
        for (auto *step : {&c.minScale, &c.fullScale})
            step->asFoundUncertainty = step->asLeftUncertainty = std::nullopt;
    EXPECT_FALSE(autocal::turOfRange(none));
    EXPECT_FALSE(autocal::judgedWithUncertainty(none));
}

TEST(Conformity, StatementNamesEachKindOfResult)
{
    auto r = sample::passedRun().result;
    r.channels[2].verdict = Verdict::Indeterminate;
    r.channels[5].verdict = Verdict::Fail;
    for (size_t i = 6; i < r.channels.size(); ++i)
        r.channels[i].verdict = Verdict::NotRun;
    // Neighbouring channels join into spans, which channel 2 breaks into 0-1 and 3-4; the verb
    // follows the number of channels.
    EXPECT_EQ(autocal::conformityStatement(r),
              "Channels 0-1, 3-4 conform to the test limit as left; channel 5 does not conform to the test limit; "
              "channel 2 is indeterminate: conformity can be neither stated nor denied at this uncertainty; channels "
              "6-15 were not decided (the run stopped).");
    // New trims undone: the statement speaks of the card as returned, as found.
    auto returned = sample::failedRun().result;
    EXPECT_EQ(autocal::conformityStatement(returned),
              "Channels 0-5 do not conform to the test limit; channels 6-15 were not decided (the run stopped). Not "
              "adjusted: the calibration block was returned as found.");
    returned.channels[1].verdict = Verdict::Pass;
    // Searching backwards from position 0 matches only at the start, so this checks the opening
    // clause alone.
    EXPECT_EQ(autocal::conformityStatement(returned).rfind("Channel 1 conforms to the test limit as found; ", 0), 0u);
    // Channel 0 still has its passing verdict; verifyOnly turns "as left" into "as found", since
    // such a run sets no new trims.
    r.channels.resize(1);
    r.spec.verifyOnly = true;
    EXPECT_EQ(autocal::conformityStatement(r), "Channel 0 conforms to the test limit as found.");
}
