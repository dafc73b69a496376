// Texts of the automatic calibration window.
#include "AutoCalText.h"
#include "CalRegisters.h"
#include "RunFields.h"
#include "ScalePoints.h"
#include "WindowPlacement.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs RangeSwitchCode() and SwitchWords() in a row, so a wrong code and a wrong wording both show
// here. The words go from left to right; range 0 has every switch down and range 6 every switch
// up.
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

// In mV or uA (the column says which), with the sign and the uncertainty when there is one.
TEST(AutoCalText, ErrorsInThousandthsWithTheirSignAndUncertainty)
{
    // The texts are the values times 1000 at two decimals: 0.0399 becomes +39.90, and -0.00121
    // with 0.000352 becomes -1.21 and 0.35. The uncertainty carries no sign of its own. Without an
    // error the text stays empty, even when an uncertainty is there.
    const struct
    {
        std::optional<double> Error;       // [V or mA]
        std::optional<double> Uncertainty; // likewise
        const char *Text;
    } cases[] = {
        {0.0399, std::nullopt, "+39.90"},
        {-0.0103, std::nullopt, "-10.30"},
        {-0.000001, std::nullopt, "0.00"}, // rounds to zero: no sign
        {-0.00121, 0.000352, "-1.21 \u00B1 0.35"},
        {0.0004, 0.00005, "+0.40 \u00B1 0.05"},
        {std::nullopt, 0.0003, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorText(c.Error, c.Uncertainty).toStdString(), c.Text);
    // The flag says whether the range is a current one. The expected text uses the micro sign
    // U+00B5, so a Greek mu, which looks alike, would not compare equal.
    EXPECT_EQ(ErrorUnitText(false).toStdString(), "mV");
    EXPECT_EQ(ErrorUnitText(true).toStdString(), "\u00B5A");
}

TEST(AutoCalText, TheTestLimitSaysWhereItComesFrom)
{
    using autocal::LimitSource;
    // The source alone picks the words in brackets; the lab file's path is given in the limit but
    // does not appear in the text. The flag picks the unit: 0.0008 with Current set is 0.80 uA,
    // 0.003 without it is 3.00 mV.
    const struct
    {
        autocal::TestLimit Limit;
        bool Current;
        const char *Text;
    } cases[] = {
        {{0.0048828, LimitSource::Default, ""}, false, "\u00B14.88 mV (default)"},
        {{0.003, LimitSource::LabFile, "/home/lab/.config/Kordel/limits.conf"}, false, "\u00B13.00 mV (lab file)"},
        {{0.0008, LimitSource::Run, ""}, true, "\u00B10.80 \u00B5A (this run)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LimitText(c.Limit, c.Current).toStdString(), c.Text);
}

namespace fixture {

// Builds a channel as far along as the two flags say, with the same error at both ends of the
// scale. A stage whose flag is off keeps its errors unset, which is how the text functions tell
// that it has not been measured. The sizes 0.01 and 0.0001 play no part in the verdict, which is
// passed in.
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
    // While the run goes on, the text follows progress: as-found errors alone give Measuring,
    // as-left errors give Measured, and with VerifyOnly the as-found ones are enough. A Fail is
    // the exception and shows before the end. Once Final is set the verdict shows, with "as found"
    // added after a roll-back, except that an undecided channel stays a plain "Not run".
    const struct
    {
        bool AsFound, AsLeft;
        Verdict Decided;
        bool Final, RolledBack, VerifyOnly;
        const char *Text;
    } cases[] = {
        {false, false, Verdict::NotRun, false, false, false, ""},
        {true, false, Verdict::NotRun, false, false, false, "Measuring"},
        {true, true, Verdict::NotRun, false, false, false, "Measured"}, // the verdict comes at the end
        {true, false, Verdict::NotRun, false, false, true, "Measured"}, // a verification ends at as found
        {true, false, Verdict::Fail, false, false, false, "Fail"},      // a fault shows at once
        {true, true, Verdict::Pass, true, false, false, "Pass"},
        // Returned as found: the verdicts are the card's as found.
        {true, true, Verdict::Pass, true, true, false, "Pass as found"},
        {true, true, Verdict::Fail, true, true, false, "Fail as found"},
        {true, true, Verdict::Indeterminate, true, true, false, "Indeterminate as found"},
        {true, false, Verdict::Indeterminate, true, false, true, "Indeterminate"},
        {true, false, Verdict::NotRun, true, true, false, "Not run"}, // stopped in the middle
        {false, false, Verdict::NotRun, true, false, false, "Not run"},
    };
    for (const auto &c : cases) {
        // A failing case is identified by its six inputs, printed as a run of digits in the order
        // of the struct's fields.
        EXPECT_EQ(ChannelVerdictText(fixture::Channel(0, c.AsFound, c.AsLeft, c.Decided), c.Final, c.RolledBack,
                                     c.VerifyOnly)
                      .toStdString(),
                  c.Text)
            << c.AsFound << c.AsLeft << int(c.Decided) << c.Final << c.RolledBack << c.VerifyOnly;
    }
}

// The points between the ends: the worst of them by its size with where it is, every one in the
// list; a channel is measured once the last of them is in.
TEST(AutoCalText, PointsBetweenTheEndsShowTheWorstAndAreAllListed)
{
    // Both ends are measured at both stages, so only the points between can hold the channel at
    // Measuring.
    autocal::ChannelResult channel = fixture::Channel(0, true, true, autocal::Verdict::NotRun);
    // On +/-10V this gives three points, at -5, 0 and 5 V in that order; the loop and the texts
    // below rely on it.
    channel.intermediate = autocal::intermediatePoints(5, 5);
    EXPECT_EQ(WorstBetweenText(channel, false, 5), "");
    EXPECT_EQ(ChannelVerdictText(channel, false, false, false), "Measuring") << "the points between still to come";
    // The worst is -0.0012 at 0 V: it wins by size over 0.0009, the largest with its sign counted.
    // All three get an uncertainty, which shows as 0.06.
    const double errors[3] = {0.0004, -0.0012, 0.0009};
    for (size_t i = 0; i < 3; ++i) {
        channel.intermediate[i].result.asLeftError = errors[i];
        channel.intermediate[i].result.asLeftUncertainty = 0.00006;
    }
    // Only the last point gets an as-found error, and no uncertainty, so the as-found texts have
    // one value, without the plus-minus part, and two points to report as not measured.
    channel.intermediate[2].result.asFoundError = 0.0021;
    // The two missing as-found errors do not hold the channel back: outside a verification the
    // as-left ones decide.
    EXPECT_EQ(ChannelVerdictText(channel, false, false, false), "Measured");
    // The second argument picks the stage: false for as left, true for as found.
    EXPECT_EQ(WorstBetweenText(channel, false, 5), QStringLiteral("-1.20 \u00B1 0.06 at 0 V"));
    EXPECT_EQ(WorstBetweenText(channel, true, 5), QStringLiteral("+2.10 at 5 V"));
    EXPECT_EQ(BetweenListText(channel, true, 5), "-5 V: not measured\n0 V: not measured\n5 V: +2.10");
    // Two line breaks make three lines, one for each point, with none after the last.
    EXPECT_EQ(BetweenListText(channel, false, 5).count(QLatin1Char('\n')), 2);
}

TEST(AutoCalText, TheRunVerdictSaysPassOnlyForAPassThatKeptItsTrims)
{
    // A failure text turns a Pass into FAIL, as when the trims could not be read back. The last
    // case also has Pass and a failure, but returnedAsFound makes it NOT ADJUSTED: the card
    // conforms, yet the run did not keep its trims. Not run and indeterminate keep their own words
    // in spite of the failure text.
    const struct
    {
        autocal::Verdict Verdict;
        const char *Failure;
        const char *Text;
        // The default lets the rows that were not rolled back leave this field out.
        bool Returned = false;
    } cases[] = {
        {autocal::Verdict::Pass, "", "PASS"},
        {autocal::Verdict::Pass, "the new trims could not be read back", "FAIL"},
        {autocal::Verdict::Fail, "channel 3 failed", "FAIL"},
        {autocal::Verdict::NotRun, "cancelled before any channel was decided", "NOT RUN"},
        {autocal::Verdict::Indeterminate, "channel 2 indeterminate", "INDETERMINATE"},
        // Undone, with the card conforming as it was found.
        {autocal::Verdict::Pass, "channel 3 failed; the calibration block was put back as found", "NOT ADJUSTED", true},
    };
    for (const auto &c : cases) {
        autocal::RunResult result;
        result.verdict = c.Verdict;
        result.failure = c.Failure;
        result.returnedAsFound = c.Returned;
        EXPECT_EQ(RunVerdictText(result).toStdString(), c.Text) << c.Failure;
    }
}

// A run of every channel of a Vantor-16 through a registered meter in date: it renews the due
// date when it passes.
autocal::RunResult fullTraceableRun()
{
    autocal::RunResult result;
    result.spec.deviceId = 0x48F0;
    // All 16 channels are needed: with fewer, the status calls the run partial, as the case with
    // channel 0 alone shows.
    for (int channel = 0; channel < 16; ++channel)
        result.spec.channels.push_back(channel);
    // The standing and the budget name the same serial, SIM0001. A case that needs an unregistered
    // meter replaces the standing and leaves the budget as it is.
    result.meterStanding = autocal::MeterStanding{
        "SIM0001", autocal::makeStandard({"SIM0001", "LAB-7", "2026-01-15", "2027-01-15", {"VOLT:10=35+5"}}), false,
        true};
    autocal::UncertaintyBudget budget;
    budget.accuracy = "VOLT:10=35+5 (the certificate of SN SIM0001)";
    result.budgets.push_back(budget);
    return result;
}

// The test limit stands beside every run that decided a channel, whatever its verdict; a pass
// that renews no due date says why.
TEST(AutoCalText, TheStatusAtTheEndNamesTheTestLimitOfADecidedRun)
{
    using autocal::Verdict;
    // Stands in for an empty std::function, which would throw when the loop calls it.
    const auto nothing = [](autocal::RunResult &) {};
    // The first two cases change nothing in the full run and so must end without a word on the due
    // date; the last two spoil one thing each, the channel list or the meter, and must say why. A
    // failure text that already ends in a full stop must not get a second one before the test
    // limit. A run that decided nothing shows its failure alone.
    const struct
    {
        const char *What;
        Verdict Decided;
        const char *Failure;
        bool KeptTrims, VerifyOnly;
        std::function<void(autocal::RunResult &)> Change;
        const char *Text;
    } cases[] = {
        {"calibrated", Verdict::Pass, "", true, false, nothing,
         "Every channel is within the test limit of \u00B14.88 mV (default); the new trims are stored."},
        {"verified", Verdict::Pass, "", false, true, nothing,
         "Every channel is within the test limit of \u00B14.88 mV (default) as found; nothing was written to the card."},
        {"a channel failed", Verdict::Fail, "channel 1 failed; the calibration block was put back as found", false,
         false, nothing, "channel 1 failed; the calibration block was put back as found. Test limit: \u00B14.88 mV (default)."},
        {"a failure with its full stop", Verdict::Fail, "channels 0, 2 out of tolerance.", false, true, nothing,
         "channels 0, 2 out of tolerance. Test limit: \u00B14.88 mV (default)."},
        {"nothing decided: no limit", Verdict::NotRun, "cancelled by the user", false, false, nothing,
         "cancelled by the user"},
        {"verified on channel 0 alone", Verdict::Pass, "", false, true,
         [](autocal::RunResult &r) { r.spec.channels = {0}; },
         "Every channel is within the test limit of \u00B14.88 mV (default) as found; nothing was written to the card. "
         "The due date is not renewed: this run was partial (channel 0 of the card's 16)."},
        {"calibrated with an unregistered meter", Verdict::Pass, "", true, false,
         [](autocal::RunResult &r) { r.meterStanding = autocal::MeterStanding{"OTHER9", std::nullopt, false, false}; },
         "Every channel is within the test limit of \u00B14.88 mV (default); the new trims are stored. The due date is "
         "not renewed: this run was not traceable (the reference meter SN OTHER9 is not registered)."},
    };
    for (const auto &c : cases) {
        autocal::RunResult result = fullTraceableRun();
        // Runs before the assignments below, so a Change to the range, limit, verdict or failure
        // would be overwritten.
        c.Change(result);
        result.spec.range = 5; // +/-10V
        result.spec.verifyOnly = c.VerifyOnly;
        result.limit = {0.0048828, autocal::LimitSource::Default, ""};
        result.verdict = c.Decided;
        result.failure = c.Failure;
        // That asLeft is set at all marks the new trims as kept; the image inside does not matter
        // here.
        if (c.KeptTrims)
            result.asLeft = CalImage{};
        EXPECT_EQ(RunStatusText(result).toStdString(), c.Text) << c.What;
    }
}

TEST(AutoCalText, TheProgressBarEndsFullOrWhereTheRunStopped)
{
    using autocal::Verdict;
    // A run reaches its end when every channel asked for has a verdict, and a Fail counts as one.
    // Channel 1 with NotRun, a channel absent from the results and an empty result list all fall
    // short. Cancelled then chooses only between "Cancelled at" and "Stopped at".
    const struct
    {
        const char *What;
        std::vector<autocal::ChannelResult> Channels; // of a run asked for channels 0 and 1
        bool Cancelled;
        // %p is QProgressBar's placeholder for the percentage, so the second % is the sign shown
        // after the number.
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

// Each field on its own against a set of good ones: what passes, what is refused and which
// field is named.
TEST(RunFields, AreReadOrTheFirstWrongOneIsNamed)
{
    // The last two fields, temperature and humidity, may stay empty; the NPLC and the operator may
    // not, as the empty and blank cases show.
    const RunFieldTexts good{"1", "J. Smith", "", ""};
    // The limits themselves are accepted: 0.001 and 100 for the NPLC, -20 for the temperature, 100
    // for the humidity. A comma works as the decimal point, so ",5" reads as 0.5, and blanks
    // around a value are dropped. Exponents and units are refused. With the NPLC and the humidity
    // both wrong, the NPLC is the one named.
    const struct
    {
        const char *What;
        std::function<void(RunFieldTexts &)> Type;
        std::optional<RunField> Wrong;         // nothing: accepted
        // Left empty in the refused cases, where it is not called.
        std::function<bool(const RunDetails &)> Read; // what an accepted one reads as
    } cases[] = {
        {"NPLC at the short end", [](auto &t) { t.nplc = "0.001"; }, {}, [](auto &d) { return d.nplc == 0.001; }},
        {"NPLC at the long end", [](auto &t) { t.nplc = " 100 "; }, {}, [](auto &d) { return d.nplc == 100; }},
        {"NPLC with a decimal comma", [](auto &t) { t.nplc = ",5"; }, {}, [](auto &d) { return d.nplc == 0.5; }},
        {"NPLC below 0.001", [](auto &t) { t.nplc = "0.0009"; }, RunField::Nplc, {}},
        {"NPLC above 100", [](auto &t) { t.nplc = "100.5"; }, RunField::Nplc, {}},
        {"NPLC zero", [](auto &t) { t.nplc = "0"; }, RunField::Nplc, {}},
        {"NPLC empty", [](auto &t) { t.nplc = ""; }, RunField::Nplc, {}},
        {"NPLC in exponent form", [](auto &t) { t.nplc = "1e1"; }, RunField::Nplc, {}},
        {"NPLC negative", [](auto &t) { t.nplc = "-1"; }, RunField::Nplc, {}},
        {"NPLC with two points", [](auto &t) { t.nplc = "1.2.3"; }, RunField::Nplc, {}},
        {"operator blank", [](auto &t) { t.operatorName = "   "; }, RunField::Operator, {}},
        {"operator with a tab", [](auto &t) { t.operatorName = "J.\tSmith"; }, RunField::Operator, {}},
        {"operator too long", [](auto &t) { t.operatorName = QString(65, QLatin1Char('x')); }, RunField::Operator, {}},
        {"operator trimmed", [](auto &t) { t.operatorName = " J. Smith "; }, {},
         [](auto &d) { return d.operatorName == "J. Smith"; }},
        {"no ambient readings", [](auto &) {}, {}, [](auto &d) { return d.environment == autocal::Environment{}; }},
        {"temperature with a comma", [](auto &t) { t.temperature = "23,4"; }, {},
         [](auto &d) { return d.environment.temperature == 23.4 && !d.environment.humidity; }},
        {"temperature below freezing", [](auto &t) { t.temperature = "-5"; }, {},
         [](auto &d) { return d.environment.temperature == -5; }},
        {"temperature at its ends", [](auto &t) { t.temperature = "-20"; t.humidity = "100"; }, {},
         [](auto &d) { return d.environment.temperature == -20 && d.environment.humidity == 100; }},
        {"temperature beyond a room's", [](auto &t) { t.temperature = "234"; }, RunField::Temperature, {}},
        {"temperature below -20", [](auto &t) { t.temperature = "-20.5"; }, RunField::Temperature, {}},
        {"temperature with its unit", [](auto &t) { t.temperature = "23 C"; }, RunField::Temperature, {}},
        {"humidity alone", [](auto &t) { t.humidity = "45"; }, {},
         [](auto &d) { return d.environment.humidity == 45 && !d.environment.temperature; }},
        {"humidity above 100", [](auto &t) { t.humidity = "101"; }, RunField::Humidity, {}},
        {"humidity negative", [](auto &t) { t.humidity = "-1"; }, RunField::Humidity, {}},
        {"the first wrong field named", [](auto &t) { t.nplc = "fast"; t.humidity = "wet"; }, RunField::Nplc, {}},
    };
    for (const auto &c : cases) {
        // A fresh copy for each case, so that one case's typing does not carry over to the next.
        RunFieldTexts texts = good;
        c.Type(texts);
        const RunFieldsRead read = ReadRunFields(texts);
        if (c.Wrong) {
            // A refusal must come without details, so a caller cannot start a run on half-read
            // fields, and its problem must be a full sentence to show the user.
            EXPECT_FALSE(read.details) << c.What;
            EXPECT_EQ(read.field, *c.Wrong) << c.What;
            EXPECT_TRUE(read.problem.endsWith(QLatin1Char('.'))) << c.What << ": " << read.problem.toStdString();
        } else {
            // ASSERT leaves the whole test, later cases included, because the next line
            // dereferences details.
            ASSERT_TRUE(read.details) << c.What << ": " << read.problem.toStdString();
            // The exact comparisons of doubles hold because the typed text and the literal give
            // the same double: "23,4" and 23.4.
            EXPECT_TRUE(c.Read(*read.details)) << c.What;
        }
    }
}

TEST(WindowPlacement, AFrameThatNoLongerFitsIsBroughtOntoAScreen)
{
    const QRect laptop(0, 0, 1366, 740);      // work area below a panel
    // Starts at x = 1366, where the laptop's area ends, so the two touch without overlapping.
    const QRect monitor(1366, 0, 1920, 1050); // to its right
    // A frame keeps its size if the screen can hold it and moves only as far as needed: a bottom
    // edge at 300 + 680 = 980 is 240 below 740, so y goes from 300 to 60. The screen is the one
    // that shows most of the frame: from x = 1200 with a width of 800, 166 pixels lie on the
    // laptop and 634 on the monitor. A frame that touches no screen goes to the first in the list,
    // and is shrunk there if it is too large.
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
