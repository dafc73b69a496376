#include "Uncertainty.h"

#include "Ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace autocal {

Accuracy defaultAccuracy(const std::string &function, double range)
{
    if (function == "CURR")
        return {function, range, 500, 100};
    return {function, range, 100, 20};
}

MeterAccuracy meterAccuracy(const std::optional<Standard> &standard, const std::string &function, double asked)
{
    const Accuracy *best = nullptr;
    if (standard) {
        for (const Accuracy &entry : standard->accuracy) {
            // A little slack: a range typed as 0.1 holds a reading asked as 0.1 computed in mA.
            if (entry.function == function && entry.range >= asked * (1 - 1e-9) && (!best || entry.range < best->range))
                best = &entry;
        }
    }
    if (best)
        return {*best, "the certificate of SN " + standard->serial};
    return {defaultAccuracy(function, asked),
            standard ? "default: SN " + standard->serial + " has no accuracy for this range"
                     : "default for a meter not registered"};
}

double resolutionFraction(double nplc)
{
    if (nplc < 0.2)
        return 100e-6;
    if (nplc < 1)
        return 10e-6;
    if (nplc < 10)
        return 3e-6;
    if (nplc < 100)
        return 1e-6;
    return 0.3e-6;
}

PooledScatter pooledScatter(const std::vector<std::vector<double>> &groups)
{
    double squares = 0;
    int freedom = 0;
    for (const std::vector<double> &group : groups) {
        if (group.size() < 2)
            continue;
        double mean = 0;
        for (const double value : group)
            mean += value;
        mean /= static_cast<double>(group.size());
        for (const double value : group)
            squares += (value - mean) * (value - mean);
        freedom += static_cast<int>(group.size()) - 1;
    }
    if (freedom == 0)
        return {};
    return {std::sqrt(squares / freedom), freedom};
}

UncertaintyBudget pointBudget(const PointInput &point)
{
    const double rectangular = std::sqrt(3.0);
    UncertaintyBudget budget;
    budget.target = point.target;
    budget.meterRange = point.meterRange;
    budget.accuracy = point.accuracy;
    budget.fromAccuracy =
        (point.readingPpm * std::abs(point.mean) + point.rangePpm * point.meterRange) * 1e-6 / rectangular;
    budget.typeA = point.scatter / std::sqrt(static_cast<double>(std::max(point.readings, 1)));
    budget.resolution = point.resolution / 2 / rectangular;
    budget.readings = point.readings;
    budget.combined = std::sqrt(budget.fromAccuracy * budget.fromAccuracy + budget.typeA * budget.typeA +
                                budget.resolution * budget.resolution);
    budget.coverageFactor = CoverageFactor;
    budget.expanded = CoverageFactor * budget.combined;
    return budget;
}

std::string smallValueText(double value, int range)
{
    const bool current = cardmodel::rangeEnds(range).current;
    // mV for voltages and uA for currents: the units of a trim step.
    const double scaled = value * 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%.3f %s", std::round(scaled * 1000) / 1000 + 0.0, current ? "uA" : "mV");
    return text;
}

} // namespace autocal
