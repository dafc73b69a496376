// What one automatic calibration or verification found and left, channel by channel: the
// engine fills it, records, certificates and the programs show it.
#pragma once

#include "CalRegisters.h"
#include "History.h"
#include "Standards.h"
#include "TestLimit.h"
#include "Uncertainty.h"

#include <optional>
#include <string>
#include <vector>

namespace autocal {

// The ends of the range, where the trims are set, and the points between them that only judge.
enum class Step { MinScale, FullScale, Intermediate };
enum class Phase { AsFound, Search, AsLeft };
// Pass, Fail and Indeterminate follow the decision rule (guarded acceptance, w = U): a result
// passes when |error| <= limit - U, fails when |error| > limit + U, and is indeterminate
// between; NotRun was not decided.
enum class Verdict { Pass, Fail, Indeterminate, NotRun };

// One meter reading taken by the engine.
struct Reading {
    int channel = 0;
    Step step = Step::MinScale;
    Phase phase = Phase::AsFound;
    int word = 0;      // output word driven
    double target = 0; // the step's target [V or mA]
    double value = 0;  // what the meter read [V or mA]
    // On the readings of a judged point (as found, as left): the expanded uncertainty of the
    // point's mean, its coverage factor and effective degrees of freedom (infinite when the run
    // showed no scatter), and its verdict; nothing on search readings and in older records.
    std::optional<double> uncertainty = {};
    std::optional<Verdict> verdict = {};
    std::optional<double> coverageFactor = {};
    std::optional<double> effectiveDegreesOfFreedom = {};
    int point = 0; // at an intermediate point: its index among the run's points (1 .. points - 2)
};

struct StepResult {
    std::optional<double> asFoundError; // mean reading at the stored trim - target [V or mA]
    std::optional<int> trim;            // trim field value found (0..4080 or 61440..65520)
    std::optional<double> asLeftError;  // mean reading at the new stored trim - target [V or mA]
    // Expanded uncertainty (k = coverageFactor) of each error and its verdict; nothing in older
    // records.
    std::optional<double> asFoundUncertainty;
    std::optional<double> asLeftUncertainty;
    std::optional<Verdict> asFoundVerdict;
    std::optional<Verdict> asLeftVerdict;
};

// A point between the ends, judged as they are; the trims are set at the ends only.
struct IntermediatePoint {
    int index = 0;      // among the run's points: 1 .. points - 2 (0 is minimum scale)
    double nominal = 0; // the output it stands for [V or mA]
    StepResult result;  // its errors, uncertainties and verdicts; never a trim
};

struct ChannelResult {
    int channel = 0;
    StepResult minScale;
    StepResult fullScale;
    Verdict verdict = Verdict::NotRun;
    std::string diagnosis; // for a failed channel: what is wrong and the likely cause
    std::vector<IntermediatePoint> intermediate; // in order of the point; none when the run has 2 points
};

struct RunSpec {
    uint16_t cardBase = 0;
    uint16_t calBase = 0;
    uint32_t deviceId = 0;
    int range = 0;              // range index 0..6
    std::vector<int> channels;  // channel numbers, ascending
    double nplc = 1;            // integration time [power-line cycles]
    bool scanner = false;       // ROUT:CLOS (@101 + channel) before each channel's readings
    bool verifyOnly = false;    // as found only; nothing written
    int points = 2;             // judged points per channel, evenly spaced in words from minimum to full scale
    std::vector<Standard> standards; // the lab's registered reference meters
    bool allowOverdue = false;  // a registered meter past its due date may be used all the same
    std::string allowOverdueBy = "--allow-overdue"; // how the operator allows that, for the refusal
    TestLimit limit;            // the pass limit of the range, resolved by the caller (limitFor)
};

struct RunResult {
    RunSpec spec;
    std::string meterIdentity;
    std::string meterResource;
    std::optional<MeterStanding> meterStanding; // the meter as a reference; nothing in older records
    TestLimit limit;            // the limit the run was judged against; nothing the run measures changes it
    double coverageFactor = 2;  // the largest k of the judged points (older records: k of all)
    // The uncertainty budget of the range, one line per judged point from minimum to full scale
    // (the ends, and the points between them a run with more points judges) at its largest U
    // among the channels; the certificate prints it.
    std::vector<UncertaintyBudget> budgets;
    std::vector<ChannelResult> channels; // one per channel of spec, in its order
    std::vector<Reading> readings;
    CalImage asFound{};
    std::optional<CalImage> asLeft; // only when the new trims were kept
    // A calibration whose new trims were undone, the block put back byte for byte as found: the
    // results are the as-found ones, and the as-left readings describe trims not on the card.
    bool returnedAsFound = false;
    Verdict verdict = Verdict::NotRun; // NotRun: no channel was decided
    std::string failure;        // why the run did not pass and what became of the block; empty on a pass
    std::optional<HistoryEntry> history; // where the as-found block was kept, once it was
    std::string startUtc;       // ISO 8601, e.g. "2026-12-16T07:01:02Z"
    std::string endUtc;
};

} // namespace autocal
