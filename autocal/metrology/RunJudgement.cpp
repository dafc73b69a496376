#include "RunJudgement.h"

#include "Conformity.h"
#include "DecisionRule.h"
#include "Ranges.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>

namespace autocal {
namespace {

std::string stepName(Step step)
{
    return step == Step::MinScale ? "minimum scale" : "full scale";
}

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

// Judges one point of a row, when it was measured; returns its verdict.
std::optional<Verdict> judgePoint(RunResult &result, const ChannelResult &row, Step step, Phase phase,
                                  StepResult &out, const PooledScatter &scatter, const MeterFigures &meter,
                                  std::optional<UncertaintyBudget> &budget)
{
    const std::vector<double> values = pointValues(result.readings, row.channel, step, phase);
    if (values.empty())
        return std::nullopt;
    const double target = targetOf(result.spec.range, step);
    const UncertaintyBudget point = budgetOf(values, target, scatter, meter);
    const double error = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size()) -
                         target;
    const Verdict verdict = judge(error, point.expanded, result.limit.value);
    const bool found = phase == Phase::AsFound;
    (found ? out.asFoundError : out.asLeftError) = error;
    (found ? out.asFoundUncertainty : out.asLeftUncertainty) = point.expanded;
    (found ? out.asFoundVerdict : out.asLeftVerdict) = verdict;
    for (Reading &reading : result.readings) {
        if (reading.channel == row.channel && reading.step == step && reading.phase == phase) {
            reading.uncertainty = point.expanded;
            reading.coverageFactor = point.coverageFactor;
            reading.effectiveDegreesOfFreedom = point.effectiveDegreesOfFreedom;
            reading.verdict = verdict;
        }
    }
    budget = point;
    return verdict;
}

double largestCoverageFactor(const std::vector<Reading> &readings)
{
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
    const double asked = std::max(std::abs(ends.minimum), std::abs(ends.maximum)) / perReading;
    const MeterAccuracy accuracy = meterAccuracy(standard, ends.current ? "CURR" : "VOLT", reported.range.value_or(asked));
    MeterFigures figures;
    figures.meterRange = accuracy.figures.range * perReading;
    figures.readingPpm = accuracy.figures.readingPpm;
    figures.rangePpm = accuracy.figures.rangePpm;
    figures.accuracy = accuracyText(accuracy.figures) + " (" + accuracy.source +
                       (reported.note.empty() ? "" : "; " + reported.note) + ")";
    figures.resolution = resolutionFraction(nplc) * figures.meterRange;
    return figures;
}

PooledScatter runScatter(const std::vector<Reading> &readings)
{
    std::map<std::pair<int, int>, std::vector<double>> groups;
    for (const Reading &reading : readings)
        groups[{reading.channel, reading.word}].push_back(reading.value);
    std::vector<std::vector<double>> values;
    for (auto &[key, group] : groups)
        values.push_back(std::move(group));
    return pooledScatter(values);
}

std::vector<double> pointValues(const std::vector<Reading> &readings, int channel, Step step, Phase phase)
{
    std::vector<double> values;
    for (const Reading &reading : readings) {
        if (reading.channel == channel && reading.step == step && reading.phase == phase)
            values.push_back(reading.value);
    }
    return values;
}

UncertaintyBudget budgetOf(const std::vector<double> &values, double target, const PooledScatter &scatter,
                           const MeterFigures &meter)
{
    PointInput point;
    point.target = target;
    point.mean = values.empty() ? target
                                : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    point.readings = static_cast<int>(std::max<size_t>(values.size(), 1));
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
    const PooledScatter scatter = runScatter(result.readings);
    const int range = result.spec.range;
    const Phase judged = result.spec.verifyOnly ? Phase::AsFound : Phase::AsLeft;
    std::optional<UncertaintyBudget> largest[2];
    for (ChannelResult &row : result.channels) {
        std::optional<Verdict> verdicts[2];
        std::optional<UncertaintyBudget> budgets[2];
        for (const Step step : {Step::MinScale, Step::FullScale}) {
            const size_t index = step == Step::MinScale ? 0 : 1;
            StepResult &out = step == Step::MinScale ? row.minScale : row.fullScale;
            std::optional<UncertaintyBudget> found, left;
            const auto foundVerdict = judgePoint(result, row, step, Phase::AsFound, out, scatter, meter, found);
            const auto leftVerdict = judgePoint(result, row, step, Phase::AsLeft, out, scatter, meter, left);
            verdicts[index] = judged == Phase::AsFound ? foundVerdict : leftVerdict;
            budgets[index] = judged == Phase::AsFound ? found : left;
            if (budgets[index] && (!largest[index] || budgets[index]->expanded > largest[index]->expanded))
                largest[index] = budgets[index];
        }
        // A channel failed on the way keeps its diagnosis; one not measured to the end stays undecided.
        if (row.verdict == Verdict::Fail || !verdicts[0] || !verdicts[1])
            continue;
        row.verdict = Verdict::Pass;
        for (const Step step : {Step::MinScale, Step::FullScale}) {
            const size_t index = step == Step::MinScale ? 0 : 1;
            const StepResult &out = step == Step::MinScale ? row.minScale : row.fullScale;
            const double error = *(judged == Phase::AsFound ? out.asFoundError : out.asLeftError);
            if (*verdicts[index] == Verdict::Fail) {
                row.verdict = Verdict::Fail;
            } else if (*verdicts[index] == Verdict::Indeterminate) {
                row.verdict = worse(row.verdict, Verdict::Indeterminate);
                if (noiseDominates(*budgets[index]) && row.diagnosis.empty())
                    row.diagnosis = tooNoisy(row.channel, range, step, error, *budgets[index], result.limit.value);
            }
        }
    }
    result.coverageFactor = largestCoverageFactor(result.readings);
    result.budgets.clear();
    for (const auto &budget : largest) {
        if (budget)
            result.budgets.push_back(*budget);
    }
}

Verdict runVerdict(const std::vector<ChannelResult> &channels)
{
    Verdict verdict = Verdict::NotRun;
    bool undecided = false;
    for (const ChannelResult &row : channels) {
        verdict = worse(verdict, row.verdict);
        undecided = undecided || row.verdict == Verdict::NotRun;
    }
    if (undecided && verdict != Verdict::NotRun)
        return Verdict::Fail;
    return verdict;
}

void judgeAsReturned(RunResult &result)
{
    const double limit = result.limit.value;
    for (ChannelResult &row : result.channels) {
        const StepResult &min = row.minScale, &full = row.fullScale;
        // A channel that failed on the way, before both ends were measured as found, keeps its
        // diagnosed fault.
        if (!min.asFoundError || !full.asFoundError) {
            row.verdict = row.verdict == Verdict::Fail ? Verdict::Fail : Verdict::NotRun;
            continue;
        }
        row.verdict = worse(stepVerdict(min.asFoundVerdict, min.asFoundError, limit),
                            stepVerdict(full.asFoundVerdict, full.asFoundError, limit));
    }
}

std::string tooNoisy(int channel, int range, Step step, double error, const UncertaintyBudget &budget, double limit)
{
    return "Channel " + std::to_string(channel) + ": the meter is too noisy for this limit: at " + stepName(step) +
           " the error " + smallValueText(error, range) + " +/- " + smallValueText(budget.expanded, range) +
           " is neither within nor beyond +/-" + smallValueText(limit, range) + " after " +
           std::to_string(budget.readings) + " readings (their scatter alone gives " +
           smallValueText(budget.typeA, range) +
           "). Use a longer integration time (--nplc), check the leads and their connections, or use a quieter meter.";
}

std::string notAccurateEnough(int range, double target, const MeterFigures &meter, double limit)
{
    const UncertaintyBudget budget = budgetOf({target}, target, {}, meter);
    if (budget.expanded < limit)
        return {};
    return "the reference meter is not accurate enough for this limit: its accuracy " + meter.accuracy +
           " and resolution alone give U = " + smallValueText(budget.expanded, range) + " at " +
           formatValue(target, range) + ", not less than the limit +/-" + smallValueText(limit, range) +
           " (test uncertainty ratio " + ratioText(testUncertaintyRatio(limit, budget.expanded)) +
           "); use a more accurate reference meter or a wider --limit";
}

} // namespace autocal
