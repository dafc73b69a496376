/*
 * Keeps the list of registered reference meters and decides how the connected meter stands against
 * it. Text enters through makeStandard, which checks each field and throws StandardError at the
 * first bad one, so a Standard it returns is complete; addStandard then keeps serials unique in
 * the caller's list. meterStanding takes the serial out of the meter's identity, looks it up and
 * compares the due date with the day it is given. The remaining functions turn these results back
 * into text.
 */
#include "Standards.h"

#include "PlainDecimal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace autocal {
namespace {

constexpr size_t MaxSerial = 40;
constexpr size_t MaxCertificate = 64;
// A million ppm is the whole of the reading or range, 100 %.
constexpr double MaxPpm = 1e6;
const char *const Functions[] = {"VOLT", "CURR"};

// False for empty text. The characters are taken as unsigned because isdigit is undefined for
// negative values, which a plain char can hold.
bool allDigits(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// to_chars gives the shortest digits that read back as the same value, whatever the locale: 35
// stays "35" and 0.1 stays "0.1". to_string steps in only if the buffer is too short.
std::string numberText(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string &text)
{
    // Blank text has to return early, since substr throws when it starts at npos. For "  AB " the
    // first kept character is at 2 and the last at 3, so two are taken.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

Date requireDate(const std::string &what, const std::string &text)
{
    if (auto date = parseDate(text))
        return *date;
    throw StandardError(what + " " + text + " is not a date as YYYY-MM-DD, for example 2026-12-16");
}

} // namespace

std::optional<Date> parseDate(const std::string &text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const std::string year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
    // Checked before stoi, which would throw on letters and accept a sign or leading blank.
    if (!allDigits(year) || !allDigits(month) || !allDigits(day))
        return std::nullopt;
    const Date date{std::stoi(year), std::stoi(month), std::stoi(day)};
    // The month has to be within 1 to 12 before it indexes the table of days below.
    if (date.year < 1900 || date.month < 1 || date.month > 12 || date.day < 1)
        return std::nullopt;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2000-02-29 is accepted, 2100-02-29
    // refused.
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    if (date.day > days[date.month - 1] + (date.month == 2 && leap ? 1 : 0))
        return std::nullopt;
    return date;
}

// Padded with zeros, so a date from parseDate comes out in the form parseDate reads.
std::string dateText(const Date &date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// The day in the computer's own time zone, not UTC. tm counts years from 1900 and months from 0,
// hence the two additions.
Date localToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

Accuracy parseAccuracy(const std::string &text)
{
    const auto bad = [&](const std::string &why) {
        return StandardError("accuracy " + text + " " + why +
                             " (FUNCTION:RANGE=READING_PPM+RANGE_PPM, for example VOLT:10=35+5)");
    };
    // Each search starts where the one before ended, which enforces the order of the signs; once
    // one is missing, the later searches start at npos and fail too. "VOLT:10=35+5" gives 4, 7 and
    // 10, and from them the parts VOLT, 10, 35 and 5.
    const size_t colon = text.find(':'), equals = text.find('=', colon), plus = text.find('+', equals);
    if (colon == std::string::npos || equals == std::string::npos || plus == std::string::npos)
        throw bad("is not written as it should be");
    Accuracy accuracy;
    // Capitals before the lookup, so "volt:10=35+5" is accepted and stored as VOLT.
    accuracy.function = upper(text.substr(0, colon));
    if (std::find(std::begin(Functions), std::end(Functions), accuracy.function) == std::end(Functions))
        throw bad("names an unknown function; the functions are VOLT and CURR");
    const auto range = plainDecimal(text.substr(colon + 1, equals - colon - 1));
    if (!range || *range <= 0)
        throw bad("has no measuring range in V or A");
    const auto reading = plainDecimal(text.substr(equals + 1, plus - equals - 1));
    const auto ofRange = plainDecimal(text.substr(plus + 1));
    if (!reading || !ofRange || *reading > MaxPpm || *ofRange > MaxPpm)
        throw bad("has no ppm figures from 0 to 1000000");
    accuracy.range = *range;
    accuracy.readingPpm = *reading;
    accuracy.rangePpm = *ofRange;
    return accuracy;
}

std::string accuracyText(const Accuracy &accuracy)
{
    return accuracy.function + ":" + numberText(accuracy.range) + "=" + numberText(accuracy.readingPpm) + "+" +
           numberText(accuracy.rangePpm);
}

Standard makeStandard(const StandardText &text)
{
    Standard standard;
    // A comma cannot be part of a serial, since serialFromIdentity splits the identity at commas
    // and would never find such a meter.
    if (text.serial.empty() || text.serial.size() > MaxSerial ||
        !std::all_of(text.serial.begin(), text.serial.end(),
                     [](unsigned char c) { return std::isgraph(c) && c != ',' && c != ';'; }))
        throw StandardError("serial " + text.serial + " is not a serial number a meter reports (1 to " +
                            std::to_string(MaxSerial) + " letters, digits or signs, no commas or spaces)");
    standard.serial = text.serial;
    // The length counts surrounding blanks, though they are dropped when the number is stored.
    // Control characters are refused wherever they stand, a line break at the end included.
    if (trimmed(text.certificate).empty() || text.certificate.size() > MaxCertificate ||
        std::any_of(text.certificate.begin(), text.certificate.end(),
                    [](unsigned char c) { return std::iscntrl(c); }))
        throw StandardError("certificate number " + text.certificate + " is empty, longer than " +
                            std::to_string(MaxCertificate) + " characters or holds control characters");
    standard.certificate = trimmed(text.certificate);
    standard.calibrated = requireDate("calibration date", text.calibrated);
    standard.due = requireDate("due date", text.due);
    // Both dates must be valid before they are compared; a due date on the day of calibration is
    // refused as well.
    if (standard.due <= standard.calibrated)
        throw StandardError("due date " + text.due + " is not after the calibration date " + text.calibrated);
    if (text.accuracy.empty())
        throw StandardError("no accuracy given (for example VOLT:10=35+5)");
    for (const std::string &item : text.accuracy) {
        const Accuracy accuracy = parseAccuracy(item);
        for (const Accuracy &earlier : standard.accuracy) {
            // Functions are in capitals and ranges are numbers by now, so a different spelling
            // does not hide a repeat. Two entries for one range would leave open which figures
            // apply.
            if (earlier.function == accuracy.function && earlier.range == accuracy.range)
                throw StandardError("accuracy for " + accuracy.function + ":" + numberText(accuracy.range) +
                                    " given twice");
        }
        standard.accuracy.push_back(accuracy);
    }
    return standard;
}

// Ignores case, and with it the lookup, the check for duplicates and the removal.
bool sameSerial(const std::string &a, const std::string &b)
{
    return upper(a) == upper(b);
}

// The pointer leads into the caller's vector, so it must not be used after an entry is added or
// removed.
const Standard *findStandard(const std::vector<Standard> &standards, const std::string &serial)
{
    const auto found = std::find_if(standards.begin(), standards.end(),
                                    [&](const Standard &standard) { return sameSerial(standard.serial, serial); });
    return found == standards.end() ? nullptr : &*found;
}

void addStandard(std::vector<Standard> &standards, const Standard &standard)
{
    if (const Standard *existing = findStandard(standards, standard.serial))
        throw StandardError("a reference meter with serial " + existing->serial +
                            " is registered already; remove it first to change it");
    standards.push_back(standard);
}

// Erases the first match only, which is enough while entries come in through addStandard.
void removeStandard(std::vector<Standard> &standards, const std::string &serial)
{
    const auto found = std::find_if(standards.begin(), standards.end(),
                                    [&](const Standard &standard) { return sameSerial(standard.serial, serial); });
    if (found == standards.end())
        throw StandardError("no reference meter with serial " + serial + " is registered");
    standards.erase(found);
}

std::string serialFromIdentity(const std::string &identity)
{
    size_t start = 0;
    // Steps past two commas to the third field: "A,B, 123 ,9" gives "123". With fewer than two
    // commas the serial is empty.
    for (int field = 0; field < 2; ++field) {
        start = identity.find(',', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    // When no further comma follows, find returns npos and substr takes the rest of the text.
    return trimmed(identity.substr(start, identity.find(',', start) - start));
}

MeterStanding meterStanding(const std::string &identity, const std::vector<Standard> &standards, const Date &today)
{
    MeterStanding standing;
    standing.serial = serialFromIdentity(identity);
    // An empty serial is not looked up, so a meter that reports none counts as unregistered.
    if (const Standard *standard = standing.serial.empty() ? nullptr : findStandard(standards, standing.serial)) {
        standing.standard = *standard;
        // Strictly before today, so the meter may still be used on the due date itself.
        standing.overdue = standard->due < today;
    }
    standing.traceable = standing.standard && !standing.overdue;
    return standing;
}

std::string overdueRefusal(const MeterStanding &standing, const std::string &allow)
{
    // allow completes the sentence, for example "use another or --allow-overdue"; the question
    // mark stands in when no registered entry is at hand to give a date.
    return "the reference meter SN " + standing.serial + " was due for calibration on " +
           (standing.standard ? dateText(standing.standard->due) : std::string("?")) + "; use another or " + allow;
}

std::string standingText(const MeterStanding &standing)
{
    const std::string serial = "SN " + (standing.serial.empty() ? std::string("unknown") : standing.serial);
    // Returns before the certificate and due date are read, which exist only for a registered
    // meter.
    if (!standing.standard)
        return serial + ", reference meter not registered: results not traceable";
    return serial + ", certificate " + standing.standard->certificate + ", due " + dateText(standing.standard->due) +
           (standing.overdue ? ", calibration overdue" : "");
}

} // namespace autocal
