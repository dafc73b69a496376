// Moments as records and messages show them, in UTC.
#pragma once

#include <ctime>
#include <string>

namespace cardmodel {

// when in UTC, as strftime's format writes it ("%Y-%m-%d %H:%M UTC").
inline std::string utcText(std::time_t when, const char *format)
{
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[64];
    return std::strftime(text, sizeof text, format, &parts) ? text : "";
}

} // namespace cardmodel
