// The engine with the real meter layer: the SCPI meter against the simulated meter server on a
// local port (faults of its own making, a server that goes away mid-run), and the manual meter
// fed typed readings.
#include "EngineSim.h"
#include "DecisionRule.h"
#include "ManualMeter.h"
#include "OpenMeter.h"
#include "Ranges.h"
#include "RunJudgement.h"
#include "SimBackend.h"
#include "SimulatedMeterServer.h"
#include "TrimSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <streambuf>

using namespace enginetest;
using autocal::Verdict;
using veldrv::dmm::ChannelFault;

static ::testing::Environment *const simEnvironment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

namespace {

const std::atomic<bool> NotCancelled{false};

// The simulated card as the meter server sees it: the same state files the driver writes.
class ServedCard {
public:
    explicit ServedCard(const SimCard &card)
        : m_sim({{card.deviceId, card.cardBase, card.calBase}}, SimEnvironment::stateFolder())
    {
    }
    const veldrv::SimCard &card() const { return *m_sim.cards().front(); }

private:
    veldrv::SimBackend m_sim;
};

std::unique_ptr<meter::Meter> connect(const SimulatedMeterServer &server)
{
    return meter::openMeter(server.resource(), {});
}

// The simulated meter made with seed as the lab's registered reference, with the accuracy it
// prints at start.
autocal::Standard simulatedStandard(uint64_t seed)
{
    autocal::StandardText text{veldrv::dmm::serialFromSeed(seed), "SIM-CERT", "2026-01-01", "2099-12-31", {}};
    std::istringstream options(veldrv::dmm::accuracyOptions());
    for (std::string word; options >> word;) {
        if (word != "--accuracy")
            text.accuracy.push_back(word);
    }
    return autocal::makeStandard(text);
}

autocal::RunSpec scannerSpec(const SimCard &card, int range, uint64_t seed)
{
    autocal::RunSpec result = spec(card, range);
    result.scanner = true;
    result.nplc = 0.2; // the shortest integration whose resolution (10 ppm) leaves room under a trim step
    result.standards = {simulatedStandard(seed)};
    return result;
}

// The meter's systematic error (up to 40 ppm of its 10 V range at full scale) moves a trim as
// noise would: as a quarter of it, since the allowance is four standard deviations.
constexpr double SystematicAsNoisePpm = 10;

TEST(ScpiMeter, DetunedSixteenChannelCardComesBackToItsFactoryTrims)
{
    for (const unsigned seed : {21u, 22u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        detune(Card16, 5, seed);
        ServedCard served(Card16);
        SimulatedMeterServer server(served.card(), seed, 2);
        const std::unique_ptr<meter::Meter> meter = connect(server);
        autocal::RegisterAccess card = access(Card16);
        TestObserver observer;

        const autocal::RunResult result =
            autocal::runCalibration(card, *meter, scannerSpec(Card16, 5, seed), observer, NotCancelled);

        ASSERT_EQ(result.verdict, Verdict::Pass) << result.failure;
        EXPECT_EQ(result.meterResource, server.resource());
        EXPECT_NE(result.meterIdentity.find(','), std::string::npos) << result.meterIdentity;
        // 2 ppm at 1 power-line cycle, more at the run's shorter integration.
        expectFactoryTrims(Card16, 5, card.readBlock(),
                           2 / std::sqrt(scannerSpec(Card16, 5, seed).nplc) + SystematicAsNoisePpm);
        // Single readings, besides the first channel's four for the scatter.
        EXPECT_LE(double(result.readings.size() - 4) / (2.0 * Card16.channels), 3.25);
    }
}

// The simulated meter with --noise 400 (4 mV at 1 power-line cycle on its 10 V range, most of
// a trim step): its points get 16 readings, planned before they are read; channels still
// undecided are indeterminate as too noisy, the block goes back as found (the detuned card
// fails as found), and the limit stays one trim step.
TEST(ScpiMeter, NoisyMeterAveragesThenFailsAsTooNoisyAndTheLimitStays)
{
    detune(Card8, 5, 23);
    ServedCard served(Card8);
    SimulatedMeterServer server(served.card(), 23, 400);
    const std::unique_ptr<meter::Meter> meter = connect(server);
    autocal::RegisterAccess card = access(Card8);
    const CalImage before = card.readBlock();
    TestObserver observer;
    autocal::RunSpec runSpec = scannerSpec(Card8, 5, 23);
    runSpec.nplc = 1;

    const autocal::RunResult result = autocal::runCalibration(card, *meter, runSpec, observer, NotCancelled);

    EXPECT_EQ(result.verdict, Verdict::Fail);
    EXPECT_EQ(card.readBlock(), before);
    EXPECT_EQ(result.limit, runSpec.limit);
    EXPECT_EQ(result.limit.value, autocal::defaultLimit(5));
    int tooNoisy = 0;
    size_t most = 0;
    for (const autocal::ChannelResult &row : result.channels) {
        tooNoisy += row.diagnosis.find("the meter is too noisy for this limit") != std::string::npos;
        for (const autocal::Step step : {autocal::Step::MinScale, autocal::Step::FullScale})
            most = std::max(most, autocal::pointValues(result.readings, row.channel, step, autocal::Phase::AsLeft).size());
    }
    EXPECT_GT(tooNoisy, 0);
    EXPECT_EQ(most, size_t(autocal::MaxReadingsPerPoint));
}

// 0-2.5V asks the meter for 2.5 V; the simulated meter measures on its 10 V range and says so
// to CONF?. A meter not registered counts with the default accuracy on that range: 100 ppm of
// the reading + 20 ppm of 10 V, not of 2.5 V.
TEST(ScpiMeter, DefaultAccuracyIsTakenOnTheRangeTheMeterMeasuresOn)
{
    ServedCard served(Card2);
    SimulatedMeterServer server(served.card(), 24, 2);
    const std::unique_ptr<meter::Meter> meter = connect(server);
    autocal::RegisterAccess card = access(Card2);
    card.writeBlock(factoryBlock(Card2));
    TestObserver observer;
    autocal::RunSpec runSpec = scannerSpec(Card2, 1, 24);
    runSpec.standards.clear();
    runSpec.verifyOnly = true;

    const autocal::RunResult result = autocal::runCalibration(card, *meter, runSpec, observer, NotCancelled);

    ASSERT_EQ(result.budgets.size(), 2u) << result.failure;
    for (const autocal::UncertaintyBudget &budget : result.budgets) {
        SCOPED_TRACE("at " + std::to_string(budget.target) + " V");
        EXPECT_EQ(budget.meterRange, 10);
        EXPECT_EQ(budget.accuracy.rfind("VOLT:10=100+20 (default for a meter not registered)", 0), 0u) << budget.accuracy;
        const double mean = budget.target; // within some 0.5 mV of it: 0.05 ppm of 10 V
        EXPECT_NEAR(budget.fromAccuracy, (100e-6 * mean + 20e-6 * 10) / std::sqrt(3.0), 1e-7);
    }
    EXPECT_NEAR(result.budgets[1].fromAccuracy, 259.8e-6, 0.1e-6); // 2.5 V: (250 + 200) uV / sqrt(3)
}

struct ServerFaultCase {
    const char *name;
    ChannelFault fault;
    int range;
    const char *says;
    friend void PrintTo(const ServerFaultCase &c, std::ostream *os) { *os << c.name; }
};

class ServerFault : public ::testing::TestWithParam<ServerFaultCase> {};

TEST_P(ServerFault, IsDiagnosedAndTheBlockStaysAsFound)
{
    const ServerFaultCase &c = GetParam();
    detune(Card8, c.range, 3);
    ServedCard served(Card8);
    SimulatedMeterServer server(served.card(), 3, 2, {{6, c.fault}});
    const std::unique_ptr<meter::Meter> meter = connect(server);
    autocal::RegisterAccess card = access(Card8);
    const CalImage before = card.readBlock();
    TestObserver observer;

    const autocal::RunResult result =
        autocal::runCalibration(card, *meter, scannerSpec(Card8, c.range, 3), observer, NotCancelled);

    EXPECT_EQ(result.verdict, Verdict::Fail);
    EXPECT_EQ(card.readBlock(), before);
    ASSERT_EQ(result.channels.size(), 8u);
    for (const autocal::ChannelResult &row : result.channels) {
        if (row.channel == 6) {
            EXPECT_EQ(row.verdict, Verdict::Fail);
            EXPECT_NE(row.diagnosis.find(c.says), std::string::npos) << row.diagnosis;
        } else {
            // Returned as found: the results are the as-found ones.
            EXPECT_EQ(row.verdict, autocal::worse(*row.minScale.asFoundVerdict, *row.fullScale.asFoundVerdict));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ServerFault,
    ::testing::Values(
        ServerFaultCase{"stuck", {ChannelFault::Kind::Stuck, 0}, 2, "Channel 6: the reading does not change"},
        ServerFaultCase{"open", {ChannelFault::Kind::Open, 0}, 5, "Channel 6: the reading does not change"},
        ServerFaultCase{"reversed", {ChannelFault::Kind::Reversed, 0}, 5, "Channel 6: the reading falls"},
        ServerFaultCase{"switches_0_10V", {ChannelFault::Kind::Range, 2}, 5, "swings as in 0-10V"},
        ServerFaultCase{"switches_pm5V", {ChannelFault::Kind::Range, 3}, 0, "range-switch diagram for 0-5V"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScpiMeter, GoingSilentMidRunPutsTheBlockBackByteForByte)
{
    detune(Card16, 6, 4);
    ServedCard served(Card16);
    std::optional<SimulatedMeterServer> server(std::in_place, served.card(), 4, 2);
    const std::unique_ptr<meter::Meter> meter = connect(*server);
    autocal::RegisterAccess card = access(Card16);
    const CalImage before = card.readBlock();
    TestObserver observer;
    observer.onProgress = [&](int done) {
        if (done == 30)
            server.reset(); // the meter's connection goes with it
    };

    const autocal::RunResult result =
        autocal::runCalibration(card, *meter, scannerSpec(Card16, 6, 4), observer, NotCancelled);

    EXPECT_EQ(result.verdict, Verdict::Fail);
    EXPECT_EQ(card.readBlock(), before);
    EXPECT_NE(result.failure.find("the calibration block was put back as found"), std::string::npos)
        << result.failure;
    EXPECT_NE(result.failure.find("meter"), std::string::npos) << result.failure;
}

// Types what the meter shows on the channel the probe is on, with a decimal comma, one line
// each time the program reads; the first line is a slip of the finger (a decimal point out of
// place) the meter's prompt must ask again for.
class Typist : public std::streambuf {
public:
    Typist(LiveMeter &display, bool current)
        : m_display(display)
        , m_current(current)
    {
    }

protected:
    int_type underflow() override
    {
        if (m_first) {
            m_line = "49.807\n";
            m_first = false;
        } else {
            const double value = m_display.read({}, std::chrono::seconds(1)) * (m_current ? 1000 : 1);
            char text[32];
            std::snprintf(text, sizeof text, "%.4f %s\n", value, m_current ? "mA" : "V");
            m_line = text;
            std::replace(m_line.begin(), m_line.end(), '.', ',');
        }
        setg(m_line.data(), m_line.data(), m_line.data() + m_line.size());
        return traits_type::to_int_type(m_line[0]);
    }

private:
    LiveMeter &m_display;
    const bool m_current;
    bool m_first = true;
    std::string m_line;
};

TEST(ManualMeter, TypedReadingsCalibrateTheCard)
{
    for (const int range : {0, 6}) {
        SCOPED_TRACE("range " + std::to_string(range));
        const bool current = range == 6;
        detune(Card2, range, 9);
        LiveMeter display(Card2, 0, 9); // what the handheld meter shows
        display.configure(current ? meter::Function::DcCurrent : meter::Function::DcVoltage, 1, 1);
        Typist typist(display, current);
        std::istream typed(&typist);
        std::ostringstream prompts;
        meter::ManualMeter meter(meter::terminalReadings(typed, prompts));
        TestObserver observer(&display); // places the handheld meter's probe
        autocal::RegisterAccess card = access(Card2);

        // Typed readings come from no registered meter: their default accuracy needs the wider
        // limits a lab gives a handheld meter.
        autocal::RunSpec runSpec = spec(Card2, range);
        runSpec.limit.value = current ? 0.05 : 0.002;

        const autocal::RunResult result = autocal::runCalibration(card, meter, runSpec, observer, NotCancelled);

        ASSERT_EQ(result.verdict, Verdict::Pass) << result.failure;
        EXPECT_EQ(result.meterIdentity, "manual entry");
        EXPECT_EQ(observer.probesPlaced, 2);
        // Typed to four decimals: the rounding scatters like noise of the last digit's worth
        // over the square root of 12.
        const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
        const double typedPpm = 1e-4 / std::sqrt(12.0) / std::max(std::abs(ends.minimum), std::abs(ends.maximum)) * 1e6;
        expectFactoryTrims(Card2, range, card.readBlock(), typedPpm);
        EXPECT_NE(prompts.str().find(current ? "49.8070 mA is far from the 4.0000 mA expected"
                                             : "49.8070 V is far from the 0.0000 V expected"),
                  std::string::npos)
            << prompts.str();
        // Each prompt names the channel and the value to expect.
        EXPECT_NE(prompts.str().find(std::string("Put the probe on channel 1 and type the reading in ") +
                                     (current ? "mA (about 20.0000 mA)" : "V (about 5.0000 V)")),
                  std::string::npos)
            << prompts.str();
    }
}

} // namespace
