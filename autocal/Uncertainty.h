// The measurement uncertainty of one judged point: the budget's contributions, combined by
// root sum of squares and expanded with the coverage factor.
#pragma once

#include <string>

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
    double coverageFactor = 2;
    double expanded = 0;     // U = coverageFactor * combined [V or mA]
    bool operator==(const UncertaintyBudget &) const = default;
};

} // namespace autocal
