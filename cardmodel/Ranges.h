// The output ranges as a meter sees them: the two ends each range's trims are set to.
#pragma once

#include "CalRegisters.h"

#include <optional>
#include <string>

namespace cardmodel {

inline constexpr int rangeCount = RangeCount;

struct RangeEnds {
    double minimum; // output at minimum scale [V or mA]
    double maximum; // output at full scale [V or mA]
    bool current;   // the output is a current [mA], measured as DC current
};

// Range index 0..6.
const RangeEnds &rangeEnds(int range);
// "0-5V" ... "4-20mA", as the calibration window lists them.
std::string rangeText(int range);
// "V" or "mA".
std::string rangeUnit(int range);
// A range by its text (letter case ignored; "±10V" as well as "+/-10V") or its index "0".."6".
std::optional<int> parseRange(const std::string &text);

} // namespace cardmodel
