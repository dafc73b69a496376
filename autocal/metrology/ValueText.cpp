#include "ValueText.h"

#include "Ranges.h"

#include <cmath>
#include <cstdio>

namespace autocal {

std::string formatValue(double value, int range)
{
    // Rounded first, so that a tiny negative value shows as 0.0000, not -0.0000.
    const double shown = std::round(value * 1e4) / 1e4 + 0.0;
    char text[48];
    std::snprintf(text, sizeof text, "%.4f %s", shown, cardmodel::rangeUnit(range).c_str());
    return text;
}

} // namespace autocal
