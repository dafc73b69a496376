/*
 * Turns a run's readings into errors, uncertainties and verdicts, from the single point up to the
 * whole run. meterFigures comes first, since judgeChannels takes its result; judgeChannels then
 * pools the scatter of one reading over the run, lays out each channel's points in order and has
 * judgePoint write into the shared RunResult, from which channel verdicts, diagnoses and budget
 * lines are drawn. runVerdict works on the channel verdicts and judgeAsReturned on the as-found
 * errors, so both come after it. notAccurateEnough needs no readings and can be asked before
 * anything is measured.
 */
#include "RunJudgement.h"

#include "Conformity.h"
#include "DecisionRule.h"
#include "Ranges.h"
#include "ScalePoints.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>

namespace autocal {
namespace {

// Names the ends only: an intermediate step would come out as full scale, so tooNoisy names such a
// point by its nominal output instead.
std::string stepName(Step step)
{
    return step == Step::MinScale ? "minimum scale" : "full scale";
}

// Takes any step but minimum scale for the maximum; channelPoints asks it for the two ends alone.
double targetOf(int range, Step step)
{
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
    return step == Step::MinScale ? ends.minimum : ends.maximum;
}

std::string ratioText(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ratio);
    return text;
}

// A judged point of a channel: an end or a point between them, with where its results go.
struct ChannelPoint {
    Step step = Step::MinScale;
    int index = 0;     // of an intermediate point; 0 at the ends
    double target = 0; // of the ends; a point between them takes the one its readings were read at
    double nominal = 0; // what the budget's line is labelled with
    // Points into the ChannelResult the point was made from, so it holds only while that row stays
    // in place and its intermediate list is not resized.
    StepResult *out = nullptr;
};

// The channel's points in order, from minimum to full scale.
std::vector<ChannelPoint> channelPoints(ChannelResult &row, int range)
{
    std::vector<ChannelPoint> points;
    const double minimum = targetOf(range, Step::MinScale), maximum = targetOf(range, Step::FullScale);
    points.push_back({Step::MinScale, 0, minimum, minimum, &row.minScale});
    // Taken by reference because the address of the result is kept; with a copy the verdicts would
    // never reach the row.
    for (IntermediatePoint &between : row.intermediate)
        points.push_back({Step::Intermediate, between.index, between.nominal, between.nominal, &between.result});
    points.push_back({Step::FullScale, 0, maximum, maximum, &row.fullScale});
    return points;
}

// Step and index are both needed: the two ends share index 0, and the points between them share
// one step.
bool atPoint(const Reading &reading, int channel, const ChannelPoint &point, Phase phase)
{
    return reading.channel == channel && reading.step == point.step && reading.point == point.index &&
           reading.phase == phase;
}

// Judges one point of a row, when it was measured; returns its verdict.
std::optional<Verdict> judgePoint(RunResult &result, int channel, const ChannelPoint &point, Phase phase,
                                  const PooledScatter &scatter, const MeterFigures &meter,
                                  std::optional<UncertaintyBudget> &budget)
{
    const std::vector<double> values = pointValues(result.readings, channel, point.step, phase, point.index);
    // A point without readings in this phase leaves the row, the readings and budget untouched;
    // the empty verdict tells judgeChannels that the channel is incomplete.
    if (values.empty())
        return std::nullopt;
    double target = point.target;
    // A word is a whole number, so what it drives can differ a little from the nominal: on 4 to 20
    // mA over words 0 to 65535 the middle point rounds to word 32768, which stands for 12.0001 mA.
    // Measuring from 12 would count that 0.0001 mA as an error of the card. The readings of one
    // point are taken to share their target, so the first one gives it.
    for (const Reading &reading : result.readings) {
        if (point.step == Step::Intermediate && atPoint(reading, channel, point, phase)) {
            target = reading.target;
            break;
        }
    }
    UncertaintyBudget judged = budgetOf(values, target, scatter, meter);
    // Set only after the budget was worked out around the target really used, so the nominal
    // changes the label and nothing else.
    judged.target = point.nominal;
    // Mean less target, with its sign: readings 5.001 and 5.003 at target 5 give +0.002.
    const double error = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size()) -
                         target;
    const Verdict verdict = judge(error, judged.expanded, result.limit.value);
    // judgeChannels asks for as found and as left only, so whatever is not as found goes to the
    // as-left fields.
    const bool found = phase == Phase::AsFound;
    StepResult &out = *point.out;
    (found ? out.asFoundError : out.asLeftError) = error;
    (found ? out.asFoundUncertainty : out.asLeftUncertainty) = judged.expanded;
    (found ? out.asFoundVerdict : out.asLeftVerdict) = verdict;
    // Each reading carries the figures of its point's mean, not figures of its own;
    // largestCoverageFactor picks the factor up from here afterwards.
    for (Reading &reading : result.readings) {
        if (atPoint(reading, channel, point, phase)) {
            reading.uncertainty = judged.expanded;
            reading.coverageFactor = judged.coverageFactor;
            reading.effectiveDegreesOfFreedom = judged.effectiveDegreesOfFreedom;
            reading.verdict = verdict;
        }
    }
    budget = judged;
    return verdict;
}

double largestCoverageFactor(const std::vector<Reading> &readings)
{
    // The result never falls below 2: factors of 2, 2.13 and one unset give 2.13, and a run
    // without judged readings gives 2.
    double largest = 2;
    for (const Reading &reading : readings)
        largest = std::max(largest, reading.coverageFactor.value_or(2));
    return largest;
}

} // namespace

MeterFigures meterFigures(const std::optional<Standard> &standard, int range, double nplc,
                          const ReportedRange &reported)
{
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
    const double perReading = ends.current ? 1000.0 : 1.0; // meter units (V or A) to the range's
    // The end farther from zero decides, whatever its sign. Milliamperes are brought down to
    // amperes, so a 20 mA end asks for 0.02 A.
    const double asked = std::max(std::abs(ends.minimum), std::abs(ends.maximum)) / perReading;
    const MeterAccuracy accuracy = meterAccuracy(standard, ends.current ? "CURR" : "VOLT", reported.range.value_or(asked));
    MeterFigures figures;
    // Scaled back to the range's unit, 0.1 A to 100 mA; the ppm figures are ratios and need no
    // conversion.
    figures.meterRange = accuracy.figures.range * perReading;
    figures.readingPpm = accuracy.figures.readingPpm;
    figures.rangePpm = accuracy.figures.rangePpm;
    figures.accuracy = accuracyText(accuracy.figures) + " (" + accuracy.source +
                       (reported.note.empty() ? "" : "; " + reported.note) + ")";
    // Uses the range just converted, so the resolution comes out in the range's unit as well.
    figures.resolution = resolutionFraction(nplc) * figures.meterRange;
    return figures;
}

PooledScatter runScatter(const std::vector<Reading> &readings)
{
    // Keyed by channel and word but not by phase: search readings count too, and those of one word
    // as found and as left fall into one group. Channels are kept apart, so a difference between
    // their outputs does not pass for scatter.
    std::map<std::pair<int, int>, std::vector<double>> groups;
    for (const Reading &reading : readings)
        groups[{reading.channel, reading.word}].push_back(reading.value);
    std::vector<std::vector<double>> values;
    for (auto &[key, group] : groups)
        values.push_back(std::move(group));
    return pooledScatter(values);
}

// The index must match as well, so an end is asked for with point 0, the index its readings carry.
// Empty when nothing was measured there.
std::vector<double> pointValues(const std::vector<Reading> &readings, int channel, Step step, Phase phase, int point)
{
    std::vector<double> values;
    for (const Reading &reading : readings) {
        if (reading.channel == channel && reading.step == step && reading.point == point && reading.phase == phase)
            values.push_back(reading.value);
    }
    return values;
}

UncertaintyBudget budgetOf(const std::vector<double> &values, double target, const PooledScatter &scatter,
                           const MeterFigures &meter)
{
    PointInput point;
    point.target = target;
    // Without values the mean falls back to the target and the count below to 1, so nothing is
    // divided by zero.
    point.mean = values.empty() ? target
                                : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    point.readings = static_cast<int>(std::max<size_t>(values.size(), 1));
    // The run's pooled scatter, not that of these values, so even a point read once has a figure
    // with its degrees of freedom.
    point.scatter = scatter.deviation;
    point.scatterFreedom = scatter.degreesOfFreedom;
    point.meterRange = meter.meterRange;
    point.readingPpm = meter.readingPpm;
    point.rangePpm = meter.rangePpm;
    point.accuracy = meter.accuracy;
    point.resolution = meter.resolution;
    return pointBudget(point);
}

void judgeChannels(RunResult &result, const MeterFigures &meter)
{
    // Pooled once, before any point is judged, so the same scatter applies to every channel and
    // phase.
    const PooledScatter scatter = runScatter(result.readings);
    const int range = result.spec.range;
    // Both phases are judged and stored below, but only this one decides the channel and enters
    // the budgets.
    const Phase judged = result.spec.verifyOnly ? Phase::AsFound : Phase::AsLeft;
    // The largest budget at each point, by its place from minimum (0) to full scale.
    std::map<size_t, UncertaintyBudget> largest;
    for (ChannelResult &row : result.channels) {
        const std::vector<ChannelPoint> points = channelPoints(row, range);
        std::vector<std::optional<Verdict>> verdicts;
        std::vector<std::optional<UncertaintyBudget>> budgets;
        for (size_t place = 0; place < points.size(); ++place) {
            std::optional<UncertaintyBudget> found, left;
            const auto foundVerdict = judgePoint(result, row.channel, points[place], Phase::AsFound, scatter, meter, found);
            const auto leftVerdict = judgePoint(result, row.channel, points[place], Phase::AsLeft, scatter, meter, left);
            verdicts.push_back(judged == Phase::AsFound ? foundVerdict : leftVerdict);
            budgets.push_back(judged == Phase::AsFound ? found : left);
            const auto &budget = budgets.back();
            // The count is asked first because largest[place] would insert an empty budget. This
            // comes before the check that skips a channel, so one that failed on the way still
            // counts where it was measured: U of 0.8, 1.1 and 0.9 at one place keep 1.1.
            if (budget && (!largest.count(place) || budget->expanded > largest[place].expanded))
                largest[place] = *budget;
        }
        // A channel failed on the way keeps its diagnosis; one not measured to the end stays undecided.
        if (row.verdict == Verdict::Fail ||
            std::any_of(verdicts.begin(), verdicts.end(), [](const auto &verdict) { return !verdict; }))
            continue;
        // From here each place has a verdict, so judgePoint has also filled the error and budget
        // of the judged phase, and the optionals below can be dereferenced.
        row.verdict = Verdict::Pass;
        for (size_t place = 0; place < points.size(); ++place) {
            const StepResult &out = *points[place].out;
            const double error = *(judged == Phase::AsFound ? out.asFoundError : out.asLeftError);
            row.verdict = worse(row.verdict, *verdicts[place]);
            // The first noisy point from minimum scale on gives the text; later ones find the
            // diagnosis already set.
            if (*verdicts[place] == Verdict::Indeterminate && noiseDominates(*budgets[place]) && row.diagnosis.empty())
                row.diagnosis = tooNoisy(row.channel, range, points[place].step, error, *budgets[place],
                                         result.limit.value, points[place].nominal);
        }
        // The first and last places are the ends. When the channel fails and neither of them does,
        // a point between must have failed, so notStraight finds one; its text replaces a noise
        // diagnosis set in the loop above.
        const bool endFails = *verdicts.front() == Verdict::Fail || *verdicts.back() == Verdict::Fail;
        if (row.verdict == Verdict::Fail && !endFails)
            row.diagnosis = notStraight(row, range, judged, result.limit.value);
    }
    result.coverageFactor = largestCoverageFactor(result.readings);
    // Cleared so that judging the same result again does not double the lines; the map's key order
    // then gives minimum to full scale.
    result.budgets.clear();
    for (const auto &[place, budget] : largest)
        result.budgets.push_back(budget);
}

Verdict runVerdict(const std::vector<ChannelResult> &channels)
{
    Verdict verdict = Verdict::NotRun;
    bool undecided = false;
    for (const ChannelResult &row : channels) {
        verdict = worse(verdict, row.verdict);
        undecided = undecided || row.verdict == Verdict::NotRun;
    }
    // Pass beside NotRun gives Fail, while channels that are all undecided, or an empty list, give
    // NotRun.
    if (undecided && verdict != Verdict::NotRun)
        return Verdict::Fail;
    return verdict;
}

void judgeAsReturned(RunResult &result)
{
    const double limit = result.limit.value;
    for (ChannelResult &row : result.channels) {
        // A channel that failed on the way, before every point was measured as found, keeps its
        // diagnosed fault.
        const bool measured = row.minScale.asFoundError && row.fullScale.asFoundError &&
                              std::all_of(row.intermediate.begin(), row.intermediate.end(),
                                          [](const IntermediatePoint &point) { return point.result.asFoundError.has_value(); });
        // A verdict reached from the as-left readings must not stand here, so anything but a
        // failure goes back to NotRun.
        if (!measured) {
            row.verdict = row.verdict == Verdict::Fail ? Verdict::Fail : Verdict::NotRun;
            continue;
        }
        row.verdict = foundVerdict(row, limit);
    }
}

std::string tooNoisy(int channel, int range, Step step, double error, const UncertaintyBudget &budget, double limit,
                     double nominal)
{
    const std::string where = step == Step::Intermediate ? nominalText(nominal, range) : stepName(step);
    return "Channel " + std::to_string(channel) + ": the meter is too noisy for this limit: at " + where +
           " the error " + smallValueText(error, range) + " +/- " + smallValueText(budget.expanded, range) +
           " is neither within nor beyond +/-" + smallValueText(limit, range) + " after " +
           std::to_string(budget.readings) + " readings (their scatter alone gives " +
           smallValueText(budget.typeA, range) +
           "). Use a longer integration time (--nplc), check the leads and their connections, or use a quieter meter.";
}

std::string notStraight(const ChannelResult &row, int range, Phase phase, double limit)
{
    const bool found = phase == Phase::AsFound;
    // These two pick the fields of the judged phase, so the search below reads the same for both.
    const auto verdictOf = [&](const StepResult &step) { return found ? step.asFoundVerdict : step.asLeftVerdict; };
    const auto errorOf = [&](const StepResult &step) { return found ? step.asFoundError : step.asLeftError; };
    std::vector<std::string> where;
    const IntermediatePoint *worst = nullptr;
    for (const IntermediatePoint &point : row.intermediate) {
        if (verdictOf(point.result) != Verdict::Fail)
            continue;
        where.push_back(nominalText(point.nominal, range));
        // Compared without sign, so -0.006 outranks 0.004; on a tie the earlier point stays. A
        // failed point has an error to dereference, since judgePoint writes the two together.
        if (!worst || std::abs(*errorOf(point.result)) > std::abs(*errorOf(worst->result)))
            worst = &point;
    }
    if (!worst)
        return {};
    std::string points;
    for (size_t i = 0; i < where.size(); ++i)
        points += (i == 0 ? "" : i + 1 == where.size() ? " and " : ", ") + where[i];
    const double uncertainty = *(found ? worst->result.asFoundUncertainty : worst->result.asLeftUncertainty);
    // The list leaves out the two ends, so they are added back for the share: index 1 with three
    // points between is one step of four, 25 %.
    const std::string worstText = nominalText(worst->nominal, range) + " (" +
                                  shareText(worst->index, static_cast<int>(row.intermediate.size()) + 2) +
                                  " of the span)";
    const std::string errorText = smallValueText(*errorOf(worst->result), range) + " +/- " +
                                  smallValueText(uncertainty, range);
    const std::string beyond = " beyond the limit of +/-" + smallValueText(limit, range) + " while neither end is beyond it";
    const std::string said = where.size() == 1 ? "at " + worstText + " the error " + errorText + " is" + beyond
                                               : "at " + points + " the error is" + beyond + ", worst at " + worstText +
                                                     ": " + errorText;
    return "Channel " + std::to_string(row.channel) + ": " + (found ? "as found, " : "as left, ") + said +
           ". The output is not straight enough between the trims for this limit (non-linearity), which a "
           "calibration, setting only the ends, cannot correct.";
}

std::string notAccurateEnough(int range, double target, const MeterFigures &meter, double limit)
{
    // A single reading exactly on target, without scatter, leaves only the meter's own figures to
    // make up U.
    const UncertaintyBudget budget = budgetOf({target}, target, {}, meter);
    // A pass needs |error| <= limit - U, so with U equal to the limit only an error of exactly
    // zero could pass. That counts as no room, hence the strict comparison: limit 5 with U 4.9
    // returns empty, with U 5 the refusal.
    if (budget.expanded < limit)
        return {};
    return "the reference meter is not accurate enough for this limit: its accuracy " + meter.accuracy +
           " and resolution alone give U = " + smallValueText(budget.expanded, range) + " at " +
           formatValue(target, range) + ", not less than the limit +/-" + smallValueText(limit, range) +
           " (test uncertainty ratio " + ratioText(testUncertaintyRatio(limit, budget.expanded)) +
           "); use a more accurate reference meter or a wider --limit";
}

} // namespace autocal
