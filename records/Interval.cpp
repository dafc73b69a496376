#include "Assets.h"

#include "UtcText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace records {

std::optional<Interval> parseInterval(const std::string &text)
{
    if (text.size() < 2 || text.size() > 5)
        return std::nullopt;
    const char unit = text.back();
    const std::string digits = text.substr(0, text.size() - 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.front() == '0')
        return std::nullopt;
    const int count = std::stoi(digits);
    const int most = unit == 'd' ? 3653 : unit == 'm' ? 120 : unit == 'y' ? 10 : 0;
    if (count > most)
        return std::nullopt;
    return Interval{count, unit};
}

std::string intervalText(Interval interval)
{
    return std::to_string(interval.count) + interval.unit;
}

std::string addInterval(const std::string &timeUtc, Interval interval)
{
    using namespace std::chrono;
    int y = 0;
    unsigned m = 0, d = 0;
    if (std::sscanf(timeUtc.c_str(), "%d-%u-%u", &y, &m, &d) != 3)
        return todayUtc();
    year_month_day date{year{y}, month{m}, day{d}};
    if (interval.unit == 'd') {
        date = year_month_day{sys_days{date} + days{interval.count}};
    } else {
        date += months{interval.unit == 'y' ? 12 * interval.count : interval.count};
        if (!date.ok())
            date = year_month_day{year_month_day_last{date.year(), month_day_last{date.month()}}};
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()), unsigned(date.day()));
    return text;
}

std::string todayUtc()
{
    return cardmodel::utcText(std::time(nullptr), "%Y-%m-%d");
}

} // namespace records
