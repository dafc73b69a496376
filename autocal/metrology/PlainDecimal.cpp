/*
 * Checks the characters before converting, because from_chars alone would also accept a minus
 * sign, an exponent or "inf".
 */
#include "PlainDecimal.h"

#include <charconv>

namespace autocal {

std::optional<double> plainDecimal(const std::string &text)
{
    const size_t point = text.find('.');
    const std::string digits = point == std::string::npos ? text : text.substr(0, point) + text.substr(point + 1);
    // Only the first point was removed, so "1.2.3" fails here on its second, and "." fails as
    // empty.
    if (digits.empty() || digits.size() > 15 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace autocal
