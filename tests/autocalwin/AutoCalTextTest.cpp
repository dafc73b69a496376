// Texts of the automatic calibration window.
#include "AutoCalText.h"
#include "CalRegisters.h"
#include "WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(AutoCalText, SwitchWordsFollowTheDiagram)
{
    const struct
    {
        int Range;
        const char *Words;
    } cases[] = {
        {0, "left down, middle down, right down"},
        {1, "left down, middle down, right up"},
        {3, "left up, middle down, right down"},
        {5, "left up, middle up, right down"},
        {6, "left up, middle up, right up"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SwitchWords(RangeSwitchCode(c.Range)).toStdString(), c.Words) << c.Range;
}

TEST(AutoCalText, ErrorsInMillivoltsOrMicroamperesWithTheirSign)
{
    const struct
    {
        std::optional<double> Error; // [V or mA]
        bool Current;
        const char *Text;
    } cases[] = {
        {0.0399, false, "+39.90 mV"},
        {-0.0103, false, "-10.30 mV"},
        {-0.000001, false, "0.00 mV"}, // rounds to zero: no sign
        {0.0004, true, "+0.40 \u00B5A"},
        {std::nullopt, false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorText(c.Error, c.Current).toStdString(), c.Text);
}

TEST(AutoCalText, TolerancesCarryOnlyThePlusMinusSign)
{
    EXPECT_EQ(ToleranceText(0.00271, false).toStdString(), "\u00B12.71 mV");
    EXPECT_EQ(ToleranceText(0.0008, true).toStdString(), "\u00B10.80 \u00B5A");
}

namespace fixture {

autocal::ChannelResult Channel(int number, bool asFound, bool asLeft, autocal::Verdict verdict)
{
    autocal::ChannelResult channel;
    channel.channel = number;
    if (asFound)
        channel.minScale.asFoundError = channel.fullScale.asFoundError = 0.01;
    if (asLeft)
        channel.minScale.asLeftError = channel.fullScale.asLeftError = 0.0001;
    channel.verdict = verdict;
    return channel;
}

} // namespace fixture

TEST(AutoCalText, ChannelVerdictsWhileRunningAndAtTheEnd)
{
    using autocal::Verdict;
    const struct
    {
        bool AsFound, AsLeft;
        Verdict Decided;
        bool Final, RolledBack;
        const char *Text;
    } cases[] = {
        {false, false, Verdict::NotRun, false, false, ""},
        {true, false, Verdict::NotRun, false, false, "Measuring"},
        {true, true, Verdict::NotRun, false, false, "Measured"}, // the pass band comes at the end
        {true, false, Verdict::Fail, false, false, "Fail"},      // a fault shows at once
        {true, true, Verdict::Pass, true, false, "Pass"},
        {true, true, Verdict::Pass, true, true, "Rolled back"},
        {true, true, Verdict::Fail, true, true, "Fail"},
        {true, false, Verdict::NotRun, true, true, "Not run"}, // stopped in the middle
        {false, false, Verdict::NotRun, true, false, "Not run"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChannelVerdictText(fixture::Channel(0, c.AsFound, c.AsLeft, c.Decided), c.Final, c.RolledBack)
                      .toStdString(),
                  c.Text)
            << c.AsFound << c.AsLeft << int(c.Decided) << c.Final << c.RolledBack;
    }
}

TEST(AutoCalText, TheRunVerdictSaysPassOnlyForAPassThatKeptItsTrims)
{
    const struct
    {
        autocal::Verdict Verdict;
        const char *Failure;
        const char *Text;
    } cases[] = {
        {autocal::Verdict::Pass, "", "PASS"},
        {autocal::Verdict::Pass, "the new trims could not be read back", "FAIL"},
        {autocal::Verdict::Fail, "channel 3 failed", "FAIL"},
        {autocal::Verdict::NotRun, "cancelled before any channel was decided", "NOT RUN"},
    };
    for (const auto &c : cases) {
        autocal::RunResult result;
        result.verdict = c.Verdict;
        result.failure = c.Failure;
        EXPECT_EQ(RunVerdictText(result).toStdString(), c.Text) << c.Failure;
    }
}

TEST(AutoCalText, TheProgressBarEndsFullOrWhereTheRunStopped)
{
    using autocal::Verdict;
    const struct
    {
        const char *What;
        std::vector<autocal::ChannelResult> Channels; // of a run asked for channels 0 and 1
        bool Cancelled;
        const char *Format;
    } cases[] = {
        {"both decided", {fixture::Channel(0, true, true, Verdict::Pass), fixture::Channel(1, true, false, Verdict::Fail)},
         false, "Finished: %p%"},
        {"cancelled in channel 1", {fixture::Channel(0, true, true, Verdict::Pass), fixture::Channel(1, true, false, Verdict::NotRun)},
         true, "Cancelled at %p%"},
        {"lost the meter before channel 1", {fixture::Channel(0, true, true, Verdict::Pass)}, false, "Stopped at %p%"},
        {"no meter", {}, false, "Stopped at %p%"},
    };
    for (const auto &c : cases) {
        autocal::RunResult result;
        result.spec.channels = {0, 1};
        result.channels = c.Channels;
        EXPECT_EQ(FinalProgressFormat(RunReachedEnd(result), c.Cancelled).toStdString(), c.Format) << c.What;
    }
}

TEST(WindowPlacement, AFrameThatNoLongerFitsIsBroughtOntoAScreen)
{
    const QRect laptop(0, 0, 1366, 740);      // work area below a panel
    const QRect monitor(1366, 0, 1920, 1050); // to its right
    const struct
    {
        const char *What;
        QRect Frame;
        QList<QRect> Screens;
        QRect Fitted;
    } cases[] = {
        {"fits: stays", {100, 50, 1180, 680}, {laptop}, {100, 50, 1180, 680}},
        {"hangs off the bottom: moved up", {100, 300, 1180, 680}, {laptop}, {100, 60, 1180, 680}},
        {"larger than the screen: shrunk", {0, 0, 1900, 1000}, {laptop}, {0, 0, 1366, 740}},
        {"above and left of it: moved in", {-300, -40, 800, 600}, {laptop}, {0, 0, 800, 600}},
        {"on a monitor now unplugged: onto the first", {2000, 200, 1500, 900}, {laptop}, {0, 0, 1366, 740}},
        {"on the monitor: stays", {2000, 200, 1200, 800}, {laptop, monitor}, {2000, 200, 1200, 800}},
        {"mostly on the monitor: onto it", {1200, 100, 800, 600}, {laptop, monitor}, {1366, 100, 800, 600}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitFrame(c.Frame, c.Screens), c.Fitted) << c.What;
}

} // namespace
