// The decision rule: guarded acceptance with the guard band w = U. A result passes when
// |error| <= limit - U, fails when |error| > limit + U, and is indeterminate in between, which
// does not count as a pass.
#pragma once

#include "RunResult.h"
#include "Uncertainty.h"

#include <string>

namespace autocal {

// At most this many readings are averaged at a judged point whose noise leaves it undecided.
inline constexpr int MaxReadingsPerPoint = 16;

Verdict judge(double error, double uncertainty, double limit);

// The worse of two verdicts: a fail outweighs an indeterminate result, which outweighs a pass,
// which outweighs nothing decided.
Verdict worse(Verdict a, Verdict b);

// The test uncertainty ratio limit / U; 0 when U is 0 (nothing measured).
double testUncertaintyRatio(double limit, double uncertainty);

// Whether the scatter of the readings is the largest part of the budget: its standard
// uncertainty exceeds that of accuracy and resolution together, so averaging more readings
// shrinks U materially.
bool noiseDominates(const UncertaintyBudget &budget);

// Whether a point needs more readings: undecided, and undecided because of the meter's noise.
bool needsMoreReadings(double error, const UncertaintyBudget &budget, double limit);

} // namespace autocal
