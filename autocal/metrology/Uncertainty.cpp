#include "Uncertainty.h"

#include "Ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace autocal {
namespace {

// Beyond this many degrees of freedom t is taken from its expansion about the normal quantile.
constexpr double LargeFreedom = 200;

// The probability that |T| <= t for Student's t with nu degrees of freedom, by the finite sums
// for whole degrees of freedom (Abramowitz and Stegun 26.7.3 and 26.7.4).
double studentCoverage(double t, int nu)
{
    const double theta = std::atan(t / std::sqrt(static_cast<double>(nu)));
    const double cosine = std::cos(theta);
    const double cosine2 = cosine * cosine;
    double sum = 1, term = 1;
    if (nu % 2 == 0) {
        for (int k = 1; k <= (nu - 2) / 2; ++k) {
            term *= (2.0 * k - 1) / (2.0 * k) * cosine2;
            sum += term;
        }
        return std::sin(theta) * sum;
    }
    for (int k = 1; k <= (nu - 3) / 2; ++k) {
        term *= (2.0 * k) / (2.0 * k + 1) * cosine2;
        sum += term;
    }
    const double series = nu == 1 ? 0 : std::sin(theta) * cosine * sum;
    return 2 / std::numbers::pi * (theta + series);
}

} // namespace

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

double effectiveDegreesOfFreedom(double combined, double typeA, int typeAFreedom)
{
    if (typeA <= 0 || typeAFreedom <= 0)
        return std::numeric_limits<double>::infinity();
    return std::pow(combined, 4) / (std::pow(typeA, 4) / typeAFreedom);
}

double coverageFactorFor(double effectiveDegreesOfFreedom)
{
    const double freedom = std::floor(effectiveDegreesOfFreedom);
    if (freedom > LargeFreedom) {
        // Cornish-Fisher expansion of t about the normal quantile z = 2; at 200 degrees of
        // freedom its next term is below 1e-6.
        return 2 + 2.5 / freedom + 3.0625 / (freedom * freedom);
    }
    const int nu = std::max(1, static_cast<int>(freedom));
    const double wanted = std::erf(std::sqrt(2.0)); // the coverage of +/-2 standard deviations
    double low = 0, high = 100; // t of 95.45 % at 1 degree of freedom is 13.97
    for (int step = 0; step < 60; ++step) {
        const double middle = (low + high) / 2;
        (studentCoverage(middle, nu) < wanted ? low : high) = middle;
    }
    return (low + high) / 2;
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
    budget.effectiveDegreesOfFreedom = effectiveDegreesOfFreedom(budget.combined, budget.typeA, point.scatterFreedom);
    budget.coverageFactor = coverageFactorFor(*budget.effectiveDegreesOfFreedom);
    budget.expanded = budget.coverageFactor * budget.combined;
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
