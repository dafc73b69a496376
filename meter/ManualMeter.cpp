#include "ManualMeter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    const char *start = text.c_str();
    char *end = nullptr;
    const double number = std::strtod(start, &end);
    if (text.empty() || end == start || !std::isfinite(number) || std::isalpha(static_cast<unsigned char>(text[0]))) {
        error = "\"" + text + "\" is not a reading; type a number such as " + (current ? "4.0012 (mA)" : "4.9987 (V)");
        return std::nullopt;
    }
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

std::string readingPrompt(const ReadingRequest &request)
{
    const bool current = request.function == Function::DcCurrent;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.4f %s", current ? request.expected * 1e3 : request.expected,
                  current ? "mA" : "V");
    return "Put the probe on " + request.probe + " and type the reading in " + (current ? "mA" : "V") + " (about " +
           expected + "): ";
}

ReadingSource terminalReadings(std::istream &in, std::ostream &out)
{
    return [&in, &out](const ReadingRequest &request) {
        for (;;) {
            out << readingPrompt(request) << std::flush;
            std::string line;
            if (!std::getline(in, line))
                throw MeterError("no reading typed (end of input)");
            std::string error;
            if (const std::optional<double> value = parseTypedReading(line, request.function, error))
                return *value;
            out << error << "\n";
        }
    };
}

} // namespace meter
