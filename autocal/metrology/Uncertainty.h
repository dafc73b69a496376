// The measurement uncertainty of one judged point: the budget's contributions, combined by
// root sum of squares and expanded with the coverage factor.
#pragma once

#include "Standards.h"

#include <optional>
#include <string>
#include <vector>

namespace autocal {

struct UncertaintyBudget {
    double target = 0;       // the point's output [V or mA]
    double meterRange = 0;   // the meter's measuring range used [V or mA]
    std::string accuracy;    // the accuracy figures used, e.g. "VOLT:10=35+5", and whose
    double fromAccuracy = 0; // standard uncertainty from the meter's accuracy [V or mA]
    double typeA = 0;        // standard uncertainty of the mean of the readings [V or mA]
    double resolution = 0;   // standard uncertainty from the meter's resolution [V or mA]
    int readings = 0;        // readings averaged at the point
    double combined = 0;     // root sum of squares of the three [V or mA]
    double coverageFactor = 2; // k for 95.45 % from Student's t at effectiveDegreesOfFreedom
    double expanded = 0;     // U = coverageFactor * combined [V or mA]
    // Welch-Satterthwaite's effective degrees of freedom of combined; infinite when the readings
    // showed no scatter (older records: nothing, and k was 2).
    std::optional<double> effectiveDegreesOfFreedom;
    bool operator==(const UncertaintyBudget &) const = default;
};

// What a run may assume of a meter it knows no accuracy of (unregistered, or registered
// without the function and range): +/-(100 ppm of the reading + 20 ppm of the range) on DC
// voltage, +/-(500 ppm + 100 ppm) on DC current, on the range the meter measures on.
Accuracy defaultAccuracy(const std::string &function, double range);

// The accuracy a run uses for its meter.
struct MeterAccuracy {
    Accuracy figures;   // range: the measuring range the figures are for [V or A]
    std::string source; // "SN X's certificate" or "default for an unregistered meter" ...
};

// The meter's accuracy on function ("VOLT" or "CURR") on the range asked [V or A] (the one
// it reported it measures on, else the run's): the entry of standard for the smallest of its
// measuring ranges that holds asked (a meter rounds a range up to one it has), else the
// default accuracy on asked.
MeterAccuracy meterAccuracy(const std::optional<Standard> &standard, const std::string &function, double asked);

// The resolution of a bench meter's reading at an integration time [fraction of its range]:
// 100 ppm below 0.2 power-line cycles, 10 ppm below 1, 3 ppm below 10, 1 ppm below 100,
// 0.3 ppm from 100.
double resolutionFraction(double nplc);

// The scatter of one reading, pooled over groups of readings each taken at one output: the
// square root of the sum of squared deviations from each group's mean over the degrees of
// freedom (readings less groups). Groups of one reading add nothing.
struct PooledScatter {
    double deviation = 0;    // [V or mA]
    int degreesOfFreedom = 0;
};
PooledScatter pooledScatter(const std::vector<std::vector<double>> &groups);

// The effective degrees of freedom of a combined standard uncertainty by the Welch-Satterthwaite
// formula (GUM G.4.1): the Type B contributions (accuracy, resolution) are taken as exactly
// known, so only Type A, with its degrees of freedom, enters the sum. Infinite when Type A is 0.
double effectiveDegreesOfFreedom(double combined, double typeA, int typeAFreedom);

// The coverage factor for 95.45 % (the coverage of +/-2 standard deviations of a normal
// distribution) from Student's t distribution with effectiveDegreesOfFreedom truncated to an
// integer (GUM G.3.2, G.4.1): 2.87 for 4, 2.43 for 7, 2 for infinitely many.
double coverageFactorFor(double effectiveDegreesOfFreedom);

// What one judged point needs for its budget.
struct PointInput {
    double target = 0;     // [V or mA]
    double mean = 0;       // mean of the readings at the point [V or mA]
    int readings = 1;      // how many were averaged
    double scatter = 0;    // pooled standard deviation of one reading [V or mA]
    double meterRange = 0; // the measuring range [V or mA]
    double readingPpm = 0; // the meter's accuracy on it
    double rangePpm = 0;
    std::string accuracy;  // how the figures are stated, for the budget
    double resolution = 0; // the smallest step of a reading [V or mA]
    int scatterFreedom = 0; // the degrees of freedom of scatter; none: scatter is taken as known
};

// The budget of a point: the accuracy's half-width (readingPpm of |mean| + rangePpm of the
// range) and half the resolution as rectangular distributions (divided by the square root of
// 3), the scatter over the square root of the readings; combined by root sum of squares and
// expanded with the coverage factor of its effective degrees of freedom.
UncertaintyBudget pointBudget(const PointInput &point);

// A small value with its unit scaled for people: "4.883 mV", "3.906 uA", "0.46 mV".
std::string smallValueText(double value, int range);

} // namespace autocal
