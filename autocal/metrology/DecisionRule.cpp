#include "DecisionRule.h"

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

bool needsMoreReadings(double error, const UncertaintyBudget &budget, double limit)
{
    return judge(error, budget.expanded, limit) == Verdict::Indeterminate && noiseDominates(budget);
}

} // namespace autocal
