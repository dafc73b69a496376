// The lab's reference meters ("standards"): what each one's own calibration certificate says
// (number, when it was calibrated, when it is due again, its accuracy per function and
// measuring range), and which of them a run's meter is. Pure rules; StandardsFile.h keeps them.
#pragma once

#include <compare>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace autocal {

// A calendar day.
struct Date {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    auto operator<=>(const Date &) const = default;
};

// "2026-12-16": four-digit year, two-digit month and day, a day the calendar has.
std::optional<Date> parseDate(const std::string &text);
std::string dateText(const Date &date);
// Today on this machine's clock, in its time zone: a due date is a day where the lab is.
Date localToday();

// A registry entry or an option that cannot be taken; what() is one line saying why.
class StandardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The meter's accuracy on one measuring range of one function: +/-(readingPpm of the reading
// + rangePpm of the range).
struct Accuracy {
    std::string function; // "VOLT" (DC voltage) or "CURR" (DC current)
    double range = 0;     // the measuring range [V or A]
    double readingPpm = 0;
    double rangePpm = 0;
    bool operator==(const Accuracy &) const = default;
};

// "VOLT:10=35+5" (FUNCTION:RANGE=READING_PPM+RANGE_PPM); the function in either case.
Accuracy parseAccuracy(const std::string &text);
std::string accuracyText(const Accuracy &accuracy);

struct Standard {
    std::string serial;      // as the meter reports it in its *IDN? answer
    std::string certificate; // the number of its calibration certificate
    Date calibrated;
    Date due;                // calibrated again by this day
    std::vector<Accuracy> accuracy; // at least one; each function and range once
    bool operator==(const Standard &) const = default;
};

// The ambient temperatures a reference meter's accuracy is stated for [°C], the usual
// 23 +/- 5 °C of bench meters: the registry holds no conditions of its own.
inline constexpr double ReferenceTemperatureLow = 18;
inline constexpr double ReferenceTemperatureHigh = 28;

// A standard as typed: dates as YYYY-MM-DD, accuracies as parseAccuracy takes them.
struct StandardText {
    std::string serial;
    std::string certificate;
    std::string calibrated;
    std::string due;
    std::vector<std::string> accuracy;
};

// Checks every field: a serial a meter can report (no commas, spaces or control characters),
// a certificate number, real dates with the due date after the calibration, at least one
// accuracy and no function and range twice. Throws StandardError naming the field.
Standard makeStandard(const StandardText &text);

// Serials are compared as meters differ in case: "ab123" is "AB123".
bool sameSerial(const std::string &a, const std::string &b);
const Standard *findStandard(const std::vector<Standard> &standards, const std::string &serial);
// Adds standard; StandardError when its serial is registered already.
void addStandard(std::vector<Standard> &standards, const Standard &standard);
// Removes the standard with serial; StandardError when there is none.
void removeStandard(std::vector<Standard> &standards, const std::string &serial);

// The serial field (the third) of an *IDN? answer, trimmed; empty when there is none.
std::string serialFromIdentity(const std::string &identity);

// What a run knows of its meter as a reference.
struct MeterStanding {
    std::string serial;               // from its *IDN? answer; empty when it gave none
    std::optional<Standard> standard; // the registry's entry for it; nothing when unregistered
    bool overdue = false;             // its standard was due before the day of the run
    bool traceable = false;           // registered and not overdue
    bool operator==(const MeterStanding &) const = default;
};

MeterStanding meterStanding(const std::string &identity, const std::vector<Standard> &standards, const Date &today);
// "the reference meter SN X was due for calibration on D; use another or ALLOW"
std::string overdueRefusal(const MeterStanding &standing, const std::string &allow);
// One line for people: "SN X, certificate C, due D", with "calibration overdue" or
// "reference meter not registered: results not traceable" where so.
std::string standingText(const MeterStanding &standing);

} // namespace autocal
