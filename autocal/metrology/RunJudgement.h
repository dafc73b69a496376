// The judgement of a run's points from its readings: each as-found and as-left error with its
// expanded uncertainty and verdict by the decision rule, each channel's verdict, the budgets.
// Plain functions over the run's readings, so that tests give them readings of their own.
#pragma once

#include "RunResult.h"

#include <optional>
#include <string>
#include <vector>

namespace autocal {

// What the run knows of its meter as a measuring instrument, in the range's unit (V or mA).
struct MeterFigures {
    double meterRange = 0; // the measuring range [V or mA]
    double readingPpm = 0; // accuracy on it: +/-(readingPpm of the reading + rangePpm of the range)
    double rangePpm = 0;
    std::string accuracy;  // e.g. "VOLT:10=35+5 (the certificate of SN X)"
    double resolution = 0; // the smallest step of a reading [V or mA]
};

// The range a meter measures on, as it reported it [V or A]; not reported: the range the run
// asked for, and note says why when the meter was asked (said after the accuracy's source).
struct ReportedRange {
    std::optional<double> range;
    std::string note;
};

// The meter's figures for the run: its accuracy (meterAccuracy) on the range the meter
// measures on (reported, else the one the run asks for) and the resolution at its integration
// time, in the range's unit.
MeterFigures meterFigures(const std::optional<Standard> &standard, int range, double nplc,
                          const ReportedRange &reported = {});

// The scatter of one reading, pooled over every output word the run read more than once on a
// channel.
PooledScatter runScatter(const std::vector<Reading> &readings);

// The readings taken at one point of a channel (point: the index of an intermediate one).
std::vector<double> pointValues(const std::vector<Reading> &readings, int channel, Step step, Phase phase,
                                int point = 0);

// The budget of the point whose readings are values, around target, with the run's scatter of
// one reading.
UncertaintyBudget budgetOf(const std::vector<double> &values, double target, const PooledScatter &scatter,
                           const MeterFigures &meter);

// Fills every measured point of result (errors as the means of their readings, uncertainties
// and verdicts, also on the readings), each channel not yet failed and complete with its
// verdict, the worst of its points' (a channel whose judged point stays indeterminate through
// the meter's noise is indeterminate, with the diagnosis of a meter too noisy for the limit;
// one that fails only between its ends, with notStraight's), and result.budgets, one per
// point from minimum to full scale. Judged points are the as-left ones of a calibration and
// the as-found ones of a verification, the ends and those between them; result.limit is the
// limit.
void judgeChannels(RunResult &result, const MeterFigures &meter);

// The verdict of a run over its channels, as ILAC-G8 reads a set of results: fail when any
// channel failed, else indeterminate when any was, else pass when every channel passed; not
// run when no channel was decided, and fail when some were and others not (the run broke off).
Verdict runVerdict(const std::vector<ChannelResult> &channels);

// The card as returned after a calibration whose new trims were undone: each channel's
// verdict is its as-found one over all its points, since the as-left readings describe trims no
// longer on the card (not run when a point was not measured as found, unless the channel
// failed on the way).
void judgeAsReturned(RunResult &result);

// The diagnosis of a channel whose point stays undecided through the meter's noise (nominal:
// the output an intermediate point stands for).
std::string tooNoisy(int channel, int range, Step step, double error, const UncertaintyBudget &budget, double limit,
                     double nominal = 0);

// The diagnosis of a channel that fails between its ends while neither end fails: where, and
// that the trims cannot correct it. Judged as found (a verification) or as left. Empty when no
// intermediate point failed.
std::string notStraight(const ChannelResult &row, int range, Phase phase, double limit);

// Why no result can pass: the meter's accuracy and resolution alone give U >= limit at target.
// Empty when they leave room.
std::string notAccurateEnough(int range, double target, const MeterFigures &meter, double limit);

} // namespace autocal
