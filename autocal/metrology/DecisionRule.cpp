#include "DecisionRule.h"

#include <algorithm>
#include <cmath>

namespace autocal {

Verdict judge(double error, double uncertainty, double limit)
{
    const double size = std::abs(error);
    if (size <= limit - uncertainty)
        return Verdict::Pass;
    if (size > limit + uncertainty)
        return Verdict::Fail;
    return Verdict::Indeterminate;
}

Verdict worse(Verdict a, Verdict b)
{
    const auto rank = [](Verdict v) {
        switch (v) {
        case Verdict::Fail: return 3;
        case Verdict::Indeterminate: return 2;
        case Verdict::Pass: return 1;
        case Verdict::NotRun: return 0;
        }
        return 0;
    };
    return rank(a) >= rank(b) ? a : b;
}

double testUncertaintyRatio(double limit, double uncertainty)
{
    return uncertainty > 0 ? limit / uncertainty : 0;
}

bool noiseDominates(const UncertaintyBudget &budget)
{
    return budget.typeA * budget.typeA >
           budget.fromAccuracy * budget.fromAccuracy + budget.resolution * budget.resolution;
}

int readingsToAverage(const PooledScatter &scatter, double scale)
{
    if (scatter.deviation <= 0)
        return 1;
    const double ratio = coverageFactorFor(scatter.degreesOfFreedom) * scatter.deviation / (MeanScatterShare * scale);
    // Past the cap, the count stays the cap (also for a ratio too large for an int).
    if (!(ratio * ratio < MaxReadingsPerPoint))
        return MaxReadingsPerPoint;
    // A little slack so that a deviation of exactly the target needs one reading, not two.
    return std::max(1, static_cast<int>(std::ceil(ratio * ratio * (1 - 1e-12))));
}

} // namespace autocal
