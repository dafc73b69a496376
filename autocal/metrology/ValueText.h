// A measured value as the diagnoses and reports print it.
#pragma once

#include <string>

namespace autocal {

// A value with its unit, e.g. "-0.0123 V" or "4.0012 mA".
std::string formatValue(double value, int range);

} // namespace autocal
