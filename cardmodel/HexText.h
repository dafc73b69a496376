// Numbers as the cards' documentation and the programs show them: uppercase hexadecimal,
// "E800", "48F0", "0F".
#pragma once

#include <cstdio>
#include <string>

namespace cardmodel {

// value with at least digits digits.
inline std::string hexText(unsigned value, int digits = 4)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

} // namespace cardmodel
