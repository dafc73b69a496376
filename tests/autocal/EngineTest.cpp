// The calibration engine on simulated cards of 2, 8 and 16 channels with a meter that reads the
// simulated outputs: detuned cards brought back to their factory trims in every range, each
// diagnosis, and every way a run can stop, with the block left byte for byte as found.
#include "EngineSim.h"
#include "History.h"
#include "Ranges.h"
#include "DecisionRule.h"
#include "RunJudgement.h"
#include "TrimSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

using namespace enginetest;
using autocal::Step;
using autocal::Verdict;

static ::testing::Environment *const simEnvironment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

namespace {

const std::atomic<bool> NotCancelled{false};

CalImage fileBlock(const std::filesystem::path &path)
{
    CalImage image{};
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char *>(image.data()), image.size());
    EXPECT_TRUE(file) << path;
    return image;
}

struct CalibrationCase {
    SimCard card;
    int range;
    double noisePpm;
    unsigned seed;
    bool scanner;
    friend void PrintTo(const CalibrationCase &c, std::ostream *os)
    {
        *os << c.card.channels << " channels, range " << c.range << ", noise " << c.noisePpm << " ppm, seed " << c.seed;
    }
};

std::string caseName(const ::testing::TestParamInfo<CalibrationCase> &info)
{
    static const char *const rangeNames[] = {"0_5V", "0_2V5", "0_10V", "pm5V", "pm2V5", "pm10V", "4_20mA"};
    return std::to_string(info.param.card.channels) + "ch_" + rangeNames[info.param.range] + "_noise" +
           std::to_string(static_cast<int>(info.param.noisePpm)) + "_seed" + std::to_string(info.param.seed) +
           (info.param.scanner ? "_scanner" : "_probe");
}

class DetunedCard : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(DetunedCard, ComesBackToItsFactoryTrims)
{
    const CalibrationCase &c = GetParam();
    detune(c.card, c.range, c.seed);
    autocal::RegisterAccess card = access(c.card);
    const CalImage before = card.readBlock();
    LiveMeter meter(c.card, c.noisePpm, c.seed);
    TestObserver observer(&meter);
    autocal::RunSpec runSpec = spec(c.card, c.range);
    runSpec.scanner = c.scanner;

    const autocal::RunResult result = autocal::runCalibration(card, meter, runSpec, observer, NotCancelled);

    ASSERT_EQ(result.verdict, Verdict::Pass) << result.failure;
    EXPECT_TRUE(result.failure.empty());
    EXPECT_EQ(observer.probesPlaced, c.scanner ? 0 : c.card.channels);
    const CalImage after = card.readBlock();
    expectFactoryTrims(c.card, c.range, after, c.noisePpm);
    ASSERT_EQ(result.channels.size(), size_t(c.card.channels));
    for (const autocal::ChannelResult &row : result.channels) {
        SCOPED_TRACE("channel " + std::to_string(row.channel));
        EXPECT_EQ(row.verdict, Verdict::Pass);
        for (const autocal::StepResult *step : {&row.minScale, &row.fullScale}) {
            // Within the limit by more than the uncertainty, which is the meter's, not the card's.
            ASSERT_TRUE(step->asLeftUncertainty && step->asFoundUncertainty);
            EXPECT_EQ(step->asLeftVerdict, Verdict::Pass);
            EXPECT_LE(std::abs(*step->asLeftError), result.limit.value - *step->asLeftUncertainty);
            EXPECT_GT(*step->asLeftUncertainty, 0);
            EXPECT_LT(*step->asLeftUncertainty, result.limit.value / 2);
            EXPECT_TRUE(step->asFoundError);
        }
    }
    // Only the trims of this range and the range registers of the channels changed.
    for (int offset = 0; offset < CalBlockSize; ++offset) {
        const bool trimOfRange = offset / 32 == c.range && offset % 32 < 2 * c.card.channels;
        const bool rangeRegister = offset >= 0xF0 && offset < 0xF0 + c.card.channels;
        if (rangeRegister) {
            EXPECT_EQ(after[offset], c.range);
        } else if (!trimOfRange) {
            EXPECT_EQ(after[offset], before[offset]) << "offset " << offset;
        }
    }
    // Three readings per trim, and a fourth for a few whose first guess lay on the far side of
    // the middle between two trims, besides the first channel's four for the meter's scatter:
    // none of these meters is noisy enough to average; the limit is the one the run was given.
    EXPECT_LE(double(result.readings.size() - 4) / (2.0 * c.card.channels), 3.25);
    EXPECT_EQ(result.limit, runSpec.limit);
    // The history holds the block as found and as left.
    ASSERT_TRUE(result.history);
    EXPECT_EQ(fileBlock(result.history->folder / "as-found.bin"), before);
    EXPECT_EQ(fileBlock(result.history->folder / "as-left.bin"), after);
    ASSERT_TRUE(result.asLeft);
    EXPECT_EQ(*result.asLeft, after);
}

std::vector<CalibrationCase> calibrationCases()
{
    std::vector<CalibrationCase> cases;
    // Every range on the 8-channel card.
    for (int range = 0; range < cardmodel::rangeCount; ++range)
        cases.push_back({Card8, range, 2, 11u + unsigned(range), range % 2 == 0});
    // The smallest and the largest card, several seeds and noise levels.
    cases.push_back({Card2, 0, 0, 1, false});
    cases.push_back({Card2, 6, 20, 2, true});
    cases.push_back({Card16, 5, 5, 3, true});
    cases.push_back({Card16, 3, 50, 4, false});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Ranges, DetunedCard, ::testing::ValuesIn(calibrationCases()), caseName);

// Channel 0 of the 8-channel card in +/-2.5V has its minimum-scale point 7.44 words above a
// trim step, so the next step up is 8.56 words off. From trims at the far ends of their ranges
// the output's bow pulls the straight line's guess 0.6 words up, past the middle: the reading
// there shows the step below nearer, and the calibration must end on it, the factory's trim.
TEST(DetunedCard, FirstGuessPastTheMiddleBetweenTwoTrimsIsMovedToTheNearerOne)
{
    constexpr int Range = 4;
    CalImage image = factoryBlock(Card8);
    image[TrimOffset(cmMinScale, Range, 0)] = 255;
    image[TrimOffset(cmFullScale, Range, 0)] = 0;
    autocal::RegisterAccess card = access(Card8);
    card.writeBlock(image);
    LiveMeter meter(Card8, 0, 1);
    TestObserver observer(&meter);
    autocal::RunSpec runSpec = spec(Card8, Range);
    runSpec.channels = {0};

    const autocal::RunResult result = autocal::runCalibration(card, meter, runSpec, observer, NotCancelled);

    ASSERT_EQ(result.verdict, Verdict::Pass) << result.failure;
    const CalImage after = card.readBlock();
    EXPECT_EQ(after[TrimOffset(cmMinScale, Range, 0)], factoryBlock(Card8)[TrimOffset(cmMinScale, Range, 0)]);
    EXPECT_EQ(after[TrimOffset(cmFullScale, Range, 0)], factoryBlock(Card8)[TrimOffset(cmFullScale, Range, 0)]);
    // Less than half a step off: 7.44 words of 2.5 V over some 62600 words.
    EXPECT_LT(std::abs(*result.channels[0].minScale.asLeftError), 7.5 * 5.0 / 62600);
    EXPECT_EQ(result.readings.size(), 11u) << "one reading more, at the nearer trim (and four for the scatter)";
}

struct DiagnosisCase {
    const char *name;
    Fault fault;
    int range;
    std::vector<const char *> words; // the diagnosis must say these
    friend void PrintTo(const DiagnosisCase &c, std::ostream *os) { *os << c.name; }
};

class MisbehavingChannel : public ::testing::TestWithParam<DiagnosisCase> {};

TEST_P(MisbehavingChannel, IsDiagnosedAndTheBlockStaysAsFound)
{
    const DiagnosisCase &c = GetParam();
    detune(Card8, c.range, 7);
    autocal::RegisterAccess card = access(Card8);
    const CalImage before = card.readBlock();
    LiveMeter meter(Card8, 2, 7);
    meter.faults[3] = c.fault;
    TestObserver observer(&meter);

    const autocal::RunResult result =
        autocal::runCalibration(card, meter, spec(Card8, c.range), observer, NotCancelled);

    EXPECT_EQ(result.verdict, Verdict::Fail);
    EXPECT_EQ(card.readBlock(), before);
    EXPECT_FALSE(result.asLeft);
    EXPECT_NE(result.failure.find("channel 3 failed"), std::string::npos) << result.failure;
    EXPECT_NE(result.failure.find("put back as found"), std::string::npos) << result.failure;
    // The card is returned as found: its results are the as-found ones, and no channel passes on
    // as-left readings of trims no longer on it.
    EXPECT_TRUE(result.returnedAsFound);
    ASSERT_EQ(result.channels.size(), 8u);
    for (const autocal::ChannelResult &row : result.channels) {
        if (row.channel != 3) {
            ASSERT_TRUE(row.minScale.asFoundVerdict && row.fullScale.asFoundVerdict) << row.channel;
            EXPECT_EQ(row.verdict, autocal::worse(*row.minScale.asFoundVerdict, *row.fullScale.asFoundVerdict))
                << row.channel;
            continue;
        }
        EXPECT_EQ(row.verdict, Verdict::Fail);
        EXPECT_EQ(row.diagnosis.rfind("Channel 3: ", 0), 0u) << row.diagnosis;
        for (const char *word : c.words)
            EXPECT_NE(row.diagnosis.find(word), std::string::npos) << "missing \"" << word << "\" in " << row.diagnosis;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MisbehavingChannel,
    ::testing::Values(
        DiagnosisCase{"stuck", Fault::Stuck, 5, {"does not change with the output word", "DC voltage"}},
        DiagnosisCase{"open_current", Fault::Open, 6, {"does not change", "DC current"}},
        DiagnosisCase{"reversed", Fault::Reversed, 0, {"falls as the output word rises", "reversed", "swap HI and LO"}},
        // Half the swing of +/-10V is the swing of +/-5V: switches set for the wrong range.
        DiagnosisCase{"switches", Fault::HalfSpan, 5, {"far from +/-10V", "as in +/-5V", "range-switch diagram"}},
        DiagnosisCase{"overload", Fault::Overload, 1, {"overload at output word", "larger range than", "0-2.5V"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A meter's first reading after CONF may be an overload: it is read again, not believed.
TEST(MeterOverload, AFirstOverloadIsReadAgainAndTheRunPasses)
{
    detune(Card8, 5, 9);
    autocal::RegisterAccess card = access(Card8);
    LiveMeter meter(Card8, 2, 9);
    meter.firstOverloads = 1;
    TestObserver observer(&meter);

    const autocal::RunResult result = autocal::runCalibration(card, meter, spec(Card8, 5), observer, NotCancelled);

    EXPECT_EQ(result.verdict, Verdict::Pass) << result.failure;
    expectFactoryTrims(Card8, 5, card.readBlock(), 2);
}

// A meter whose 10 V range reads nothing above 10 V overloads on outputs a little above full
// scale: its range is to blame, not the card's range switches.
TEST(MeterOverload, AMeterWithoutOverRangeIsNamedInsteadOfTheSwitches)
{
    detune(Card8, 2, 5);
    autocal::RegisterAccess card = access(Card8);
    const CalImage before = card.readBlock();
    LiveMeter meter(Card8, 2, 5);
    meter.overRange = false;
    TestObserver observer(&meter);

    const autocal::RunResult result = autocal::runCalibration(card, meter, spec(Card8, 2), observer, NotCancelled);

    EXPECT_EQ(result.verdict, Verdict::Fail);
    EXPECT_EQ(card.readBlock(), before);
    int overloaded = 0;
    for (const autocal::ChannelResult &row : result.channels) {
        if (row.diagnosis.find("overload") == std::string::npos)
            continue;
        ++overloaded;
        EXPECT_NE(row.diagnosis.find("at the full scale of the meter's 10 V range"), std::string::npos) << row.diagnosis;
        EXPECT_EQ(row.diagnosis.find("range switches"), std::string::npos) << row.diagnosis;
    }
    EXPECT_GT(overloaded, 0) << result.failure;
}

// The operator leaves the probe on channel 2: channel 3 reads what channel 2 still puts out.
TEST(ProbeNotMoved, IsDiagnosedAsSuch)
{
    detune(Card8, 5, 3);
    autocal::RegisterAccess card = access(Card8);
    const CalImage before = card.readBlock();
    LiveMeter meter(Card8, 2, 3);
    TestObserver observer;
    observer.onProbe = [&](int channel) {
        if (channel != 3)
            meter.placeProbe(channel);
    };

    const autocal::RunResult result = autocal::runCalibration(card, meter, spec(Card8, 5), observer, NotCancelled);

    EXPECT_EQ(result.verdict, Verdict::Fail);
    EXPECT_EQ(card.readBlock(), before);
    ASSERT_EQ(result.channels.size(), 8u);
    const std::string &diagnosis = result.channels[3].diagnosis;
    EXPECT_EQ(result.channels[3].verdict, Verdict::Fail);
    EXPECT_EQ(diagnosis.rfind("Channel 3: both readings (", 0), 0u) << diagnosis;
    EXPECT_NE(diagnosis.find("are what channel 2 puts out"), std::string::npos) << diagnosis;
    EXPECT_NE(diagnosis.find("The probe was probably not moved: put it on channel 3's output."), std::string::npos)
        << diagnosis;
    // Returned as found: channel 4's result is its as-found one.
    const autocal::ChannelResult &next = result.channels[4];
    EXPECT_EQ(next.verdict, autocal::worse(*next.minScale.asFoundVerdict, *next.fullScale.asFoundVerdict));
}

TEST(TargetOutsideTrimRange, IsDiagnosedWithTheWordNeeded)
{
    // A channel whose output sits 8% of the span too high needs a minimum-scale word below 0.
    class OffsetMeter : public LiveMeter {
    public:
        using LiveMeter::LiveMeter;
        double read(const meter::ReadingRequest &request, std::chrono::milliseconds timeout) override
        {
            return LiveMeter::read(request, timeout) + 1.6;
        }
    };
    autocal::RegisterAccess card = access(Card2);
    detune(Card2, 5, 1);
    const CalImage before = card.readBlock();
    OffsetMeter meter(Card2, 0, 1);
    TestObserver observer(&meter);

    const autocal::RunResult result = autocal::runCalibration(card, meter, spec(Card2, 5), observer, NotCancelled);

    EXPECT_EQ(result.verdict, Verdict::Fail);
    EXPECT_EQ(card.readBlock(), before);
    for (const autocal::ChannelResult &row : result.channels) {
        EXPECT_NE(row.diagnosis.find("outside the minimum-scale trim range 0 to 4080"), std::string::npos)
            << row.diagnosis;
    }
}

// How a run is stopped: after so many readings, or by the operator at a channel.
struct StopCase {
    const char *name;
    int meterSilentAfter;  // readings the meter answers, -1 all
    int cancelAtReading;   // -1 never
    int refuseProbeAt;     // channel whose probe placement throws, -1 none
    const char *failure;   // the failure begins so
    Verdict verdict;       // NotRun when the run was cancelled or stopped before it decided any channel
    friend void PrintTo(const StopCase &c, std::ostream *os) { *os << c.name; }
};

class StoppedRun : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedRun, LeavesTheBlockByteForByteAsFound)
{
    const StopCase &c = GetParam();
    detune(Card16, 5, 99);
    autocal::RegisterAccess card = access(Card16);
    // Range registers other than the run's show that they, too, go back.
    card.writeRange(0, 2);
    card.writeRange(15, 6);
    const CalImage before = card.readBlock();
    LiveMeter meter(Card16, 2, 5);
    meter.silentAfter = c.meterSilentAfter;
    TestObserver observer(&meter);
    std::atomic<bool> cancel{false};
    observer.onProgress = [&](int done) {
        if (c.cancelAtReading >= 0 && done >= c.cancelAtReading)
            cancel = true;
    };
    observer.onProbe = [&](int channel) {
        if (channel == c.refuseProbeAt)
            throw std::runtime_error("the operator stopped the run");
    };

    const autocal::RunResult result = autocal::runCalibration(card, meter, spec(Card16, 5), observer, cancel);

    EXPECT_EQ(result.verdict, c.verdict);
    EXPECT_EQ(card.readBlock(), before);
    EXPECT_FALSE(result.asLeft);
    EXPECT_EQ(result.failure.rfind(c.failure, 0), 0u) << result.failure;
    // Every channel of the run has its row; from the one that stopped on, none is decided.
    ASSERT_EQ(result.channels.size(), 16u);
    bool stopped = false;
    for (int channel = 0; channel < 16; ++channel) {
        const autocal::ChannelResult &row = result.channels[size_t(channel)];
        EXPECT_EQ(row.channel, channel);
        stopped = stopped || !row.fullScale.asFoundVerdict;
        // Returned as found: a channel measured as found has its as-found result, whatever its
        // new trims did; from the one the run stopped on, none is decided.
        EXPECT_EQ(row.verdict, stopped ? Verdict::NotRun
                                       : autocal::worse(*row.minScale.asFoundVerdict, *row.fullScale.asFoundVerdict))
            << "channel " << channel;
    }
    EXPECT_TRUE(stopped);
    EXPECT_NE(result.failure.find("the calibration block was put back as found"), std::string::npos)
        << result.failure;
    ASSERT_TRUE(result.history);
    EXPECT_EQ(fileBlock(result.history->folder / "as-found.bin"), before);
    EXPECT_FALSE(std::filesystem::exists(result.history->folder / "as-left.bin"));
}

INSTANTIATE_TEST_SUITE_P(
    Interruptions, StoppedRun,
    ::testing::Values(
        StopCase{"meter_silent_mid_run", 40, -1, -1, "meter at TCPIP::sim::SOCKET did not answer", Verdict::Fail},
        StopCase{"cancel_mid_run", -1, 37, -1, "cancelled", Verdict::NotRun},
        StopCase{"probe_refused", -1, -1, 9, "the operator stopped the run", Verdict::Fail},
        StopCase{"meter_silent_at_once", 0, -1, -1, "meter at TCPIP::sim::SOCKET did not answer", Verdict::NotRun},
        StopCase{"cancel_in_first_channel", -1, 3, -1, "cancelled", Verdict::NotRun},
        StopCase{"first_probe_refused", -1, -1, 0, "the operator stopped the run", Verdict::NotRun}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Verification, MeasuresAsFoundAndLeavesTheBlockAsFound)
{
    autocal::RegisterAccess card = access(Card8);
    for (const bool detuned : {false, true}) {
        SCOPED_TRACE(detuned ? "detuned card" : "factory card");
        if (detuned)
            detune(Card8, 2, 4);
        else
            card.writeBlock(factoryBlock(Card8));
        card.writeRange(1, 4); // switched to the run's range for the measurement only
        const CalImage before = card.readBlock();
        LiveMeter meter(Card8, 2, 4);
        TestObserver observer(&meter);
        autocal::RunSpec runSpec = spec(Card8, 2);
        runSpec.verifyOnly = true;

        const autocal::RunResult result = autocal::runCalibration(card, meter, runSpec, observer, NotCancelled);

        EXPECT_EQ(card.readBlock(), before);
        EXPECT_FALSE(result.asLeft);
        EXPECT_EQ(result.verdict, detuned ? Verdict::Fail : Verdict::Pass) << result.failure;
        for (const autocal::ChannelResult &row : result.channels) {
            EXPECT_TRUE(row.minScale.asFoundError && row.fullScale.asFoundError);
            EXPECT_FALSE(row.minScale.trim || row.minScale.asLeftError);
        }
        if (detuned) {
            EXPECT_NE(result.failure.find("outside the limit"), std::string::npos) << result.failure;
        }
    }
}

// A stop names what stopped it, as the program that cancelled says.
TEST(StoppedRun, TakesTheReasonFromTheObserver)
{
    struct SignalledObserver : TestObserver {
        using TestObserver::TestObserver;
        std::string cancelReason() const override { return "stopped: the terminal was closed"; }
    };
    autocal::RegisterAccess card = access(Card2);
    LiveMeter meter(Card2, 2, 3);
    SignalledObserver observer(&meter);
    const std::atomic<bool> cancel{true};
    const autocal::RunResult result = autocal::runCalibration(card, meter, spec(Card2, 5), observer, cancel);
    EXPECT_EQ(result.verdict, Verdict::NotRun);
    EXPECT_EQ(result.failure.rfind("stopped: the terminal was closed", 0), 0u) << result.failure;
}

// Whatever the verdict, the channels the run drove end at 0 V (4 mA on 4-20mA) in the range their
// register is left in; channels it did not touch keep what they drove.
struct SafeCase {
    const char *name;
    int range;
    bool verifyOnly;
    int cancelAtReading; // -1 never
    std::map<int, Fault> faults;
    int leftRange;       // channel 0's range register before the run: where it goes back unless the run passes
    friend void PrintTo(const SafeCase &c, std::ostream *os) { *os << c.name; }
};

class SafeOutputs : public ::testing::TestWithParam<SafeCase> {};

TEST_P(SafeOutputs, AfterEveryEnd)
{
    const SafeCase &c = GetParam();
    detune(Card8, c.range, 12);
    autocal::RegisterAccess card = access(Card8);
    card.writeRange(0, c.leftRange);
    card.writeRange(7, 2);
    card.writeOutput(7, 40000); // not in the run: left alone
    LiveMeter meter(Card8, 2, 12);
    meter.faults = c.faults;
    TestObserver observer(&meter);
    std::atomic<bool> cancel{false};
    observer.onProgress = [&](int done) {
        if (c.cancelAtReading >= 0 && done >= c.cancelAtReading)
            cancel = true;
    };
    autocal::RunSpec runSpec = spec(Card8, c.range);
    runSpec.channels = {0, 1, 2};
    runSpec.verifyOnly = c.verifyOnly;

    const autocal::RunResult result = autocal::runCalibration(card, meter, runSpec, observer, cancel);

    for (const int channel : runSpec.channels) {
        const int range = card.readRange(channel);
        const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
        const double safe = ends.current ? 4.0 : 0.0;
        // The readings give the output within a trim step; a channel whose readings made no
        // sense goes by the trims the card holds, which a detuned card has up to 40 steps off.
        const double step = (ends.maximum - ends.minimum) * 16 / 61440;
        const double allowed = (c.faults.count(channel) && range == c.range ? 41 : 1.5) * step;
        EXPECT_NEAR(liveOutput(Card8, channel), safe, allowed)
            << "channel " << channel << " in range " << range << "; " << result.failure;
    }
    EXPECT_NEAR(liveOutput(Card8, 7), 40000.0 / 65535 * 10, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SafeOutputs,
    ::testing::Values(SafeCase{"pass_pm10V", 5, false, -1, {}, 5}, SafeCase{"pass_4_20mA", 6, false, -1, {}, 6},
                      SafeCase{"fail_0_10V", 2, false, -1, {{1, Fault::Reversed}}, 2},
                      SafeCase{"cancel_pm5V_back_in_0_5V", 3, false, 8, {}, 0},
                      SafeCase{"verify_pm2V5_back_in_4_20mA", 4, true, -1, {{2, Fault::Stuck}}, 6}),
    [](const auto &info) { return std::string(info.param.name); });

// Checks that every point of result (the search's aside) got the count the run plans before its
// readings, from the scatter of the readings before them (for the first channel's as-found
// points, of its six scatter readings), at least two for a verification's: nothing a point's
// own readings show changes how many it gets.
void expectCountsPlannedUpFront(const autocal::RunResult &result)
{
    const std::vector<autocal::Reading> &readings = result.readings;
    const auto scatterBefore = [&](size_t end) {
        return autocal::runScatter({readings.begin(), readings.begin() + static_cast<std::ptrdiff_t>(end)});
    };
    size_t settled = 0; // where the scatter first rests on four degrees of freedom
    while (settled < readings.size() && scatterBefore(settled).degreesOfFreedom < 4)
        ++settled;
    std::set<std::tuple<int, Step, autocal::Phase>> seen;
    for (size_t first = 0; first < readings.size(); ++first) {
        const autocal::Reading &reading = readings[first];
        if (reading.phase == autocal::Phase::Search || !seen.insert({reading.channel, reading.step, reading.phase}).second)
            continue;
        const size_t planned = std::max(first, settled);
        const size_t before = autocal::pointValues({readings.begin(), readings.begin() + static_cast<std::ptrdiff_t>(planned)},
                                                   reading.channel, reading.step, reading.phase).size();
        const size_t least = result.spec.verifyOnly ? 2 : 1;
        const size_t expected =
            std::max({size_t(autocal::readingsToAverage(scatterBefore(planned), result.limit.value)), least,
                      before});
        EXPECT_EQ(autocal::pointValues(readings, reading.channel, reading.step, reading.phase).size(), expected)
            << "channel " << reading.channel << (reading.step == Step::MinScale ? " minimum" : " full") << " scale, "
            << (reading.phase == autocal::Phase::AsFound ? "as found" : "as left");
    }
}

struct NoiseCase {
    double noisePpm; // of the meter's 5 V range
    bool verifyOnly;
    Verdict verdict;  // of the run
    size_t most;      // readings at one point, at least
    const char *says; // in some channel's diagnosis
    friend void PrintTo(const NoiseCase &c, std::ostream *os)
    {
        *os << c.noisePpm << " ppm" << (c.verifyOnly ? ", verification" : "");
    }
};

class NoisyMeter : public ::testing::TestWithParam<NoiseCase> {};

// A trim step in +/-5V is 2.4 mV (490 ppm of 5 V), the limit one trim step. A noisy meter's
// points get the readings its scatter calls for, decided before they are read and judged once;
// where even 16 leave a point undecided, the channel is indeterminate as too noisy. The limit
// never moves.
TEST_P(NoisyMeter, ReadsEachPointItsPlannedCountThenJudgesItOnceNeverWidensTheLimit)
{
    const NoiseCase &c = GetParam();
    // A detuned card to calibrate, the factory's to verify.
    detune(Card2, 3, 8);
    autocal::RegisterAccess card = access(Card2);
    if (c.verifyOnly)
        card.writeBlock(factoryBlock(Card2));
    const CalImage before = card.readBlock();
    LiveMeter meter(Card2, c.noisePpm, 8);
    TestObserver observer(&meter);
    autocal::RunSpec runSpec = spec(Card2, 3);
    runSpec.verifyOnly = c.verifyOnly;

    const autocal::RunResult result = autocal::runCalibration(card, meter, runSpec, observer, NotCancelled);

    EXPECT_EQ(result.limit, runSpec.limit);
    EXPECT_EQ(result.verdict, c.verdict) << result.failure;
    expectCountsPlannedUpFront(result);
    size_t mostAtAPoint = 0;
    bool said = false;
    for (const autocal::ChannelResult &row : result.channels) {
        for (const Step step : {Step::MinScale, Step::FullScale}) {
            for (const autocal::Phase phase : {autocal::Phase::AsFound, autocal::Phase::AsLeft})
                mostAtAPoint = std::max(mostAtAPoint, autocal::pointValues(result.readings, row.channel, step, phase).size());
        }
        said = said || (c.says[0] != '\0' && row.diagnosis.find(c.says) != std::string::npos);
    }
    EXPECT_GE(mostAtAPoint, c.most);
    EXPECT_LE(mostAtAPoint, size_t(autocal::MaxReadingsPerPoint));
    EXPECT_EQ(said, c.says[0] != '\0') << result.failure;
    if (result.verdict != Verdict::Pass)
        EXPECT_EQ(card.readBlock(), before);
}

// 150 ppm (0.75 mV) needs some 6 readings a point; 1000 ppm (5 mV) 16, whose mean still
// scatters by 1.25 mV: U is then near the limit and no channel can pass. Returned as found,
// the detuned card fails as it was found.
INSTANTIATE_TEST_SUITE_P(
    Levels, NoisyMeter,
    ::testing::Values(NoiseCase{150, false, Verdict::Pass, 4, ""},
                      NoiseCase{1000, false, Verdict::Fail, 16, "the meter is too noisy for this limit"},
                      NoiseCase{150, true, Verdict::Pass, 4, ""},
                      NoiseCase{1000, true, Verdict::Indeterminate, 16, "the meter is too noisy for this limit"}));

// The trim search with a meter whose single readings scatter by 1.5 mV, more than an eighth of
// a trim step of +/-10V (4.9 mV): it reads each trim it tries as the mean of as many readings
// as the rule gives, and the calibration ends on the factory's trims wherever that mean's
// scatter can tell the nearer trim.
TEST(NoisyMeter, TrimSearchAveragesAndFindsTheFactoryTrims)
{
    constexpr int Range = 5;
    constexpr double NoisePpm = 150; // of the meter's 10 V range
    detune(Card16, Range, 31);
    autocal::RegisterAccess card = access(Card16);
    LiveMeter meter(Card16, NoisePpm, 31);
    TestObserver observer(&meter);

    const autocal::RunResult result = autocal::runCalibration(card, meter, spec(Card16, Range), observer, NotCancelled);

    ASSERT_EQ(result.verdict, Verdict::Pass) << result.failure;
    std::map<std::tuple<int, Step, int>, int> perTrim;
    for (const autocal::Reading &reading : result.readings) {
        if (reading.phase == autocal::Phase::Search)
            ++perTrim[{reading.channel, reading.step, reading.word}];
    }
    // k x 1.5 mV against a quarter of a step (1.22 mV): some 6 readings a trim tried, as the
    // scatter seen so far estimates it; every trim a channel tries gets its channel's count.
    std::map<int, int> perChannel;
    int fewest = autocal::MaxReadingsPerPoint;
    for (const auto &[trim, count] : perTrim) {
        const int channel = std::get<0>(trim);
        EXPECT_EQ(count, perChannel.emplace(channel, count).first->second) << "channel " << channel;
        fewest = std::min(fewest, count);
    }
    EXPECT_GE(fewest, 3);
    expectFactoryTrims(Card16, Range, card.readBlock(), NoisePpm / std::sqrt(fewest));
}

struct ReportedRangeCase {
    const char *name;
    std::optional<meter::ReportedConfiguration> reported;
    double meterRange; // [V]
    const char *accuracy; // how the budget states it
};

class ReportedRange : public ::testing::TestWithParam<ReportedRangeCase> {};

// The accuracy is taken on the range the meter says it measures on: the certificate's entry for
// it, else the default on it; a meter whose answer to CONF? names no range counts on the range
// asked and the budget says why. +/-5V asks for 5 V.
TEST_P(ReportedRange, GivesTheAccuracyOfTheRangeMeasuredOn)
{
    const ReportedRangeCase &c = GetParam();
    autocal::RegisterAccess card = access(Card2);
    card.writeBlock(factoryBlock(Card2));
    LiveMeter meter(Card2, 2, 5);
    meter.reported = c.reported;
    TestObserver observer(&meter);
    autocal::RunSpec runSpec = spec(Card2, 3);
    runSpec.verifyOnly = true;
    runSpec.limit.value = 0.01; // so that the default accuracy on 100 V leaves room

    const autocal::RunResult result = autocal::runCalibration(card, meter, runSpec, observer, NotCancelled);

    ASSERT_EQ(result.budgets.size(), 2u) << result.failure;
    EXPECT_EQ(result.budgets[1].meterRange, c.meterRange);
    EXPECT_NE(result.budgets[1].accuracy.find(c.accuracy), std::string::npos) << result.budgets[1].accuracy;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReportedRange,
    ::testing::Values(
        ReportedRangeCase{"no_query", std::nullopt, 10, "VOLT:10=35+5 (the certificate of SN LIVE1)"},
        ReportedRangeCase{"its_10V_range", meter::ReportedConfiguration{"\"VOLT +1.0E+01,+1.0E-05\"", {{meter::Function::DcVoltage, 10}}},
                          10, "VOLT:10=35+5 (the certificate of SN LIVE1)"},
        ReportedRangeCase{"a_range_the_certificate_lacks",
                          meter::ReportedConfiguration{"\"VOLT +1.0E+02,+1.0E-04\"", {{meter::Function::DcVoltage, 100}}},
                          100, "VOLT:100=100+20 (default: SN LIVE1 has no accuracy for this range)"},
        // Asked 5 V: the certificate's smallest range that holds it.
        ReportedRangeCase{"unreadable", meter::ReportedConfiguration{"\"VOLT DEF,DEF\"", std::nullopt}, 10,
                          "VOLT:10=35+5 (the certificate of SN LIVE1; on the range asked: "
                          "the meter's answer to CONF? (\"VOLT DEF,DEF\") names no range of the function asked)"},
        ReportedRangeCase{"another_function",
                          meter::ReportedConfiguration{"\"CURR +1.0E-01,+1.0E-07\"", {{meter::Function::DcCurrent, 0.1}}}, 10,
                          "on the range asked"}),
    [](const auto &info) { return std::string(info.param.name); });

// On 4-20mA the default accuracy of a meter not registered (+/-12 uA at 20 mA) leaves no room
// under one trim step (3.9 uA): the run says so before it reads the card or keeps anything.
TEST(InaccurateMeter, StopsTheRunBeforeTheCardIsRead)
{
    detune(Card2, 6, 9);
    autocal::RegisterAccess card = access(Card2);
    const CalImage before = card.readBlock();
    LiveMeter meter(Card2, 2, 9);
    TestObserver observer(&meter);
    autocal::RunSpec runSpec = spec(Card2, 6);
    runSpec.standards.clear();
    runSpec.limit = {autocal::defaultLimit(6), autocal::LimitSource::Default, {}};

    const autocal::RunResult result = autocal::runCalibration(card, meter, runSpec, observer, NotCancelled);

    EXPECT_EQ(result.verdict, Verdict::NotRun);
    EXPECT_EQ(result.failure.rfind("the reference meter is not accurate enough for this limit: ", 0), 0u)
        << result.failure;
    EXPECT_NE(result.failure.find("use a more accurate reference meter or a wider --limit"), std::string::npos);
    EXPECT_EQ(meter.readingsTaken(), 0);
    EXPECT_FALSE(result.history);
    EXPECT_EQ(card.readBlock(), before);
}

} // namespace
