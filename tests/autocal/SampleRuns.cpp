/*
 * Builds complete run records by hand, without a meter or a card, so that tests can compare exact
 * texts and figures. passedRun fills in everything; the failed, five-point and partial runs each
 * start from a fresh copy of it and alter what differs, so a change to passedRun reaches them too.
 * Errors are judged against the limit by one local rule with a fixed U, which keeps the verdicts
 * in step with the numbers.
 */
#include "SampleRuns.h"

#include "RunJudgement.h"
#include "ScalePoints.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace sample {

QJsonObject parsed(const std::string &text)
{
    // Text that is not JSON, or whose top level is not an object, gives an empty object rather
    // than an error.
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

namespace {

// The expanded uncertainty of every judged point of the samples, from the budget below.
constexpr double U = 0.000462;
// Welch-Satterthwaite's degrees of freedom of that budget: its Type A is small beside the meter's
// accuracy. The as-left points of the samples are taken as read without scatter: infinitely many.
constexpr double Freedom = 2.1e7;
constexpr double Infinite = std::numeric_limits<double>::infinity();

// Guarded acceptance with w = U, as the engine decides.
autocal::Verdict judged(double error, double limit)
{
    // With the samples' limit of 1.2 mV and U of 0.462 mV, an error passes up to 0.738 mV, fails
    // above 1.662 mV and is indeterminate between.
    if (std::abs(error) <= limit - U)
        return autocal::Verdict::Pass;
    return std::abs(error) > limit + U ? autocal::Verdict::Fail : autocal::Verdict::Indeterminate;
}

autocal::StepResult step(double found, int trim, double left, double limit)
{
    return {found, trim, left, U, U, judged(found, limit), judged(left, limit)};
}

// Adds four readings in the order a calibration takes them: as found, two search trials, as left.
// target + error is the value read, so the readings agree with the errors given to step.
void addReadings(autocal::RunResult &r, int channel, autocal::Step step, double target, double asFound, double asLeft)
{
    using autocal::Phase;
    const int word = step == autocal::Step::MinScale ? 1024 : 64512;
    r.readings.push_back(
        {channel, step, Phase::AsFound, word, target, target + asFound, U, judged(asFound, r.limit.value), 2, Freedom});
    // 256 words are about 81 mV here (20 V over 63488 words), so the trials at -70 and +90 mV lie
    // on both sides of the target. Search readings carry no uncertainty or verdict: those fields
    // keep their defaults.
    for (const int offset : {-256, 256}) {
        r.readings.push_back({.channel = channel, .step = step, .phase = Phase::Search, .word = word + offset,
                              .target = target, .value = target + (offset < 0 ? -0.07 : 0.09)});
    }
    r.readings.push_back(
        {channel, step, Phase::AsLeft, word + 16, target, target + asLeft, U, judged(asLeft, r.limit.value), 2, Infinite});
}

} // namespace

autocal::Record passedRun()
{
    autocal::Record record;
    record.info = {"Ada Meyer", "1.0.0", "Vantor-16", "", "",
                   {"Kordel Test Laboratory", "1 Bench Street\n12345 Springfield"}, {23.4, 41.0},
                   "48F0-E800-000012-20261216T070102Z",
                   autocal::StoreSeal{"bench-1/E800:12", SettleHash, "2027-12-16"},
                   std::nullopt, "ada"};
    autocal::RunResult &r = record.result;
    r.spec.deviceId = 0x48F0;
    r.spec.cardBase = 0xE800;
    r.spec.calBase = 0xE400;
    r.spec.range = 5;
    r.spec.nplc = 1;
    r.spec.scanner = true;
    r.meterIdentity = "Simulated,DMM-6500,SIM0001,1.0";
    r.meterResource = "TCPIP::127.0.0.1::5025::SOCKET";
    r.meterStanding = autocal::MeterStanding{
        "SIM0001", autocal::makeStandard({"SIM0001", "LAB-7", "2026-01-15", "2027-01-15", {"VOLT:10=35+5"}}), false,
        true};
    r.limit = {0.0012, autocal::LimitSource::Run, ""};
    // ±(35 ppm of 10 V + 5 ppm of 10 V) as a rectangular distribution, 3 readings, 1 µV steps.
    for (double target : {-10.0, 10.0})
        r.budgets.push_back({target, 10, "VOLT:10=35+5 (the certificate of SN SIM0001)", 0.000230940, 0.0000081, 0.000000289, 3, 0.000231083, 2, U, Freedom});
    r.startUtc = "2026-12-16T07:01:02Z";
    r.endUtc = "2026-12-16T07:02:10Z";
    for (int ch = 0; ch < 16; ++ch) {
        r.spec.channels.push_back(ch);
        // Runs from -21 mV on channel 0 through zero on channel 7 to +24 mV on channel 15. Full
        // scale gets half of it with the opposite sign, so channel 8, at 3 mV and -1.5 mV, fails
        // as found at one end and is indeterminate at the other.
        const double found = 0.003 * (ch - 7);
        // The pattern cycles from -0.2 to +0.2 mV, all within the passing band. Channel 15 gets
        // -0.4 µV instead, a negative error very close to zero.
        const double left = ch == 15 ? -0.0000004 : 0.0001 * (ch % 5 - 2);
        autocal::ChannelResult c;
        c.channel = ch;
        c.minScale = step(found, 1024 + 16 * ch, left, r.limit.value);
        c.fullScale = step(-found / 2, 64512 - 16 * ch, -left, r.limit.value);
        // The channel's verdict follows the as-left errors, although nearly all channels were out
        // of the limit as found.
        c.verdict = autocal::Verdict::Pass;
        r.channels.push_back(c);
        addReadings(r, ch, autocal::Step::MinScale, -10, found, left);
        addReadings(r, ch, autocal::Step::FullScale, 10, -found / 2, -left);
    }
    r.verdict = autocal::Verdict::Pass;
    for (size_t i = 0; i < r.asFound.size(); ++i)
        r.asFound[i] = static_cast<uint8_t>(i);
    // The copy comes first because the next line writes through the optional. The two blocks then
    // differ in one byte, at offset 160, which changes from 160 to 64.
    r.asLeft = r.asFound;
    (*r.asLeft)[5 * 32] = 64;
    return record;
}

autocal::Record failedRun()
{
    autocal::Record record = passedRun();
    autocal::RunResult &r = record.result;
    autocal::ChannelResult &bad = r.channels[5];
    // The as-found error and its uncertainty are there, but no trim or as-left result, because the
    // channel failed before it was adjusted.
    bad.minScale = {2.5, std::nullopt, std::nullopt, U, std::nullopt, autocal::Verdict::Fail, std::nullopt};
    bad.fullScale = {};
    bad.verdict = autocal::Verdict::Fail;
    bad.diagnosis = "Channel 5: the output does not follow the output word (stuck at 2.5 V); check the wiring of "
                    "channel 5 to the meter";
    // Channels after the failed one keep their number and lose their results, as the run stopped
    // before them.
    for (size_t i = 6; i < r.channels.size(); ++i)
        r.channels[i] = {static_cast<int>(r.channels[i].channel), {}, {}, autocal::Verdict::NotRun, "", {}};
    r.failure = "channel 5 failed; the calibration block was put back as found";
    r.asLeft.reset();
    // The card as returned: channels 0-4 were found out of the limit (-21 to -9 mV).
    r.returnedAsFound = true;
    // Must follow the edits to the rows above and returnedAsFound, because it judges the channels
    // anew from their as-found errors.
    autocal::judgeAsReturned(r);
    r.verdict = autocal::Verdict::Fail;
    record.info.store->nextDue.clear(); // a run that failed is due now
    return record;
}

autocal::Record fivePointRun()
{
    autocal::Record record = passedRun();
    autocal::RunResult &r = record.result;
    r.spec.points = 5;
    const double limit = r.limit.value;
    for (autocal::ChannelResult &c : r.channels) {
        c.intermediate = autocal::intermediatePoints(r.spec.range, 5);
        for (autocal::IntermediatePoint &point : c.intermediate) {
            // Falls in a straight line from the minimum-scale error towards zero at full scale:
            // channel 0 gets -15.75, -10.5 and -5.25 mV at points 1 to 3.
            const double found = *c.minScale.asFoundError * (4 - point.index) / 4;
            const double left = 0.0001 * point.index;
            point.result = {found, std::nullopt, left, U, U, judged(found, limit), judged(left, limit)};
            // A quarter of the way from 1024 to 64512 per point: 16896, 32768 and 48640.
            const int word = 1024 + 15872 * point.index;
            for (const autocal::Phase phase : {autocal::Phase::AsFound, autocal::Phase::AsLeft}) {
                const double error = phase == autocal::Phase::AsFound ? found : left;
                r.readings.push_back({c.channel, autocal::Step::Intermediate, phase, word, point.nominal,
                                      point.nominal + error, U, judged(error, limit), 2, Freedom, point.index});
            }
        }
    }
    // The full-scale budget is taken off and put back last, so the budgets stay in order of
    // target: -10, -5, 0, 5, 10 V. The three between reuse its figures and change the target
    // alone.
    const autocal::UncertaintyBudget end = r.budgets.back();
    r.budgets.pop_back();
    for (const double nominal : {-5.0, 0.0, 5.0}) {
        autocal::UncertaintyBudget between = end;
        between.target = nominal;
        r.budgets.push_back(between);
    }
    r.budgets.push_back(end);
    return record;
}

autocal::Record partialRun()
{
    autocal::Record record = passedRun();
    autocal::RunResult &r = record.result;
    r.spec.channels = {0, 1, 2};
    // Cutting the tail is enough because passedRun adds the rows in channel order. The channel
    // list, the rows and the readings must all name the same channels.
    r.channels.resize(3);
    std::erase_if(r.readings, [](const autocal::Reading &reading) { return reading.channel > 2; });
    record.info.store->nextDue.clear(); // a partial run renews nothing
    return record;
}

} // namespace sample
