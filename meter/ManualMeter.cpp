#include "ManualMeter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>

namespace meter {
namespace {

struct Unit {
    const char *name;
    double toBase; // [V or A] per unit
    bool current;
};

constexpr Unit units[] = {{"V", 1, false},  {"MV", 1e-3, false}, {"UV", 1e-6, false},
                          {"A", 1, true},   {"MA", 1e-3, true},  {"UA", 1e-6, true}};

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// The number text starts with, with a decimal point or a decimal comma ("0,0399"), whatever
// the locale; rest is what follows it. Nothing when text does not start with a number.
std::optional<double> leadingNumber(const std::string &text, std::string &rest)
{
    std::string number = text;
    if (std::count(number.begin(), number.end(), ',') + std::count(number.begin(), number.end(), '.') > 1)
        return std::nullopt;
    std::replace(number.begin(), number.end(), ',', '.');
    const size_t start = number.size() > 1 && number[0] == '+' && number[1] != '-' ? 1 : 0;
    double value = 0;
    const auto [end, problem] = std::from_chars(number.data() + start, number.data() + number.size(), value);
    if (problem != std::errc() || !std::isfinite(value))
        return std::nullopt;
    rest = text.substr(static_cast<size_t>(end - number.data()));
    return value;
}

// "5.0000 V", "4.0000 mA": a value [V or A] as the meter shows it.
std::string shown(double value, Function function)
{
    const bool current = function == Function::DcCurrent;
    char text[64];
    std::snprintf(text, sizeof text, "%.4f %s", current ? value * 1e3 : value, current ? "mA" : "V");
    return text;
}

} // namespace

ManualMeter::ManualMeter(ReadingSource readings) : m_readings(std::move(readings)) {}

double ManualMeter::read(const ReadingRequest &request, std::chrono::milliseconds)
{
    return m_readings(request);
}

void ManualMeter::closeChannel(int scannerChannel)
{
    throw MeterError("a meter read by hand has no scanner to close channel " + std::to_string(scannerChannel));
}

std::optional<double> parseTypedReading(const std::string &typed, Function function, std::string &error)
{
    const std::string text = trimmed(typed);
    const bool current = function == Function::DcCurrent;
    std::string end;
    const std::optional<double> parsed = leadingNumber(text, end);
    if (!parsed) {
        error = "\"" + text + "\" is not a reading; type a number such as " + (current ? "4.0012 (mA)" : "4.9987 (V)");
        return std::nullopt;
    }
    const double number = *parsed;
    std::string unit = trimmed(end);
    for (char &c : unit)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (unit.empty())
        return current ? number * 1e-3 : number;
    for (const Unit &each : units) {
        if (unit == each.name) {
            if (each.current != current) {
                error = std::string("the meter should be on ") + (current ? "current (mA)" : "voltage (V)") +
                        ", not " + (each.current ? "current" : "voltage");
                return std::nullopt;
            }
            return number * each.toBase;
        }
    }
    error = "\"" + trimmed(end) + "\" is not a unit; use " + (current ? "mA, A or uA" : "V, mV or uV");
    return std::nullopt;
}

bool farFromExpected(double value, const ReadingRequest &request)
{
    // An output is off by a fraction of its value at most (an offset, a gain error, the wrong
    // range switches); near zero a floor stands in for the fraction.
    const double floor = request.function == Function::DcCurrent ? 1e-3 : 0.5;
    return std::abs(value - request.expected) > 0.2 * std::abs(request.expected) + floor;
}

std::string readingPrompt(const ReadingRequest &request)
{
    const bool current = request.function == Function::DcCurrent;
    return "Put the probe on " + request.probe + " and type the reading in " + (current ? "mA" : "V") + " (about " +
           shown(request.expected, request.function) + "): ";
}

ReadingSource terminalReadings(std::istream &in, std::ostream &out)
{
    return [&in, &out](const ReadingRequest &request) {
        std::optional<double> doubted; // a reading far from the expected value, typed once
        out << readingPrompt(request) << std::flush;
        for (;;) {
            std::string line;
            if (!std::getline(in, line))
                throw MeterError("no reading typed (end of input)");
            std::string error;
            const std::optional<double> value = parseTypedReading(line, request.function, error);
            if (!value) {
                out << error << "\n" << readingPrompt(request) << std::flush;
                continue;
            }
            // A slip of the finger is likelier than such an output; the same value typed twice is
            // what the meter shows, and the run's diagnosis says why.
            if (!farFromExpected(*value, request) || value == doubted)
                return *value;
            doubted = value;
            out << shown(*value, request.function) << " is far from the " << shown(request.expected, request.function)
                << " expected: check the meter and type the reading again (the same value again keeps it): "
                << std::flush;
        }
    };
}

} // namespace meter
