// The decision rule: guarded acceptance with the guard band w = U. A result passes when
// |error| <= limit - U, fails when |error| > limit + U, and is indeterminate in between, which
// does not count as a pass.
#pragma once

#include "RunResult.h"
#include "Uncertainty.h"

#include <string>

namespace autocal {

// At most this many readings are averaged at one point, however noisy the meter.
inline constexpr int MaxReadingsPerPoint = 16;

// What a run aims at for the mean of a point's readings: its scatter expanded with the coverage
// factor of the scatter's degrees of freedom, k s / sqrt(n), at most this share of the scale the
// readings serve. At a judged point the scale is the limit: noise then adds at most a quarter
// of the limit to U, a 4:1 ratio of limit to noise. In the trim search it is a trim step: a
// trim is then chosen wrongly only when the output lies within about a quarter of a step of the
// middle between two trims.
inline constexpr double MeanScatterShare = 1.0 / 4;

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

// The readings to average at a point, decided before the first of them from the scatter of one
// reading seen so far, so that the mean reaches MeanScatterShare of scale:
// ceil((k s / (MeanScatterShare * scale))^2) with s the scatter's deviation and k the coverage
// factor of its degrees of freedom (coverageFactorFor), at least 1, at most MaxReadingsPerPoint.
int readingsToAverage(const PooledScatter &scatter, double scale);

} // namespace autocal
