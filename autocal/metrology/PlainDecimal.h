// A plain decimal number as a person types it into a registry or a limits file: "10", "0.1",
// ".5"; no sign, no exponent, at most 15 digits.
#pragma once

#include <optional>
#include <string>

namespace autocal {

std::optional<double> plainDecimal(const std::string &text);

} // namespace autocal
