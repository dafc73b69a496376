/*
 * Turns the operations of a Meter into SCPI text commands and the answers back into numbers, over
 * whatever Transport the constructor is given. Questions go through query, which pairs one sent
 * line with one received line, so an answer that comes too late must be dropped before the next
 * question. Settings go through sendChecked, which then reads the meter's error queue until it is
 * empty and turns what it finds into an exception. The free functions parse answers without any
 * I/O.
 */
#include "ScpiMeter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace meter {
namespace {

// A queue that never empties is a meter gone wrong; stop asking after this many entries.
constexpr int maxErrorEntries = 32;

// Up to ten significant digits without trailing zeros: 10.0 goes out as 10, 0.00001 as 1e-05.
std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Meters write the code as they like: 0, +0, -0, +000 all say the queue is empty.
bool isNoError(const std::string &entry)
{
    const std::string code = entry.substr(0, entry.find(','));
    const size_t first = code.find_first_not_of(" \t");
    const size_t last = code.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    // Skips one sign, so -0,"No error" leaves the digits 0 and means an empty queue, while
    // -113,"Undefined header" leaves 113 and is an error. A lone sign leaves no digits and counts
    // as an error too.
    const size_t sign = code[first] == '+' || code[first] == '-' ? 1 : 0;
    const std::string digits = code.substr(first + sign, last + 1 - first - sign);
    return !digits.empty() && digits.find_first_not_of('0') == std::string::npos;
}

// Units meters append to DC readings.
bool isUnitSuffix(std::string text)
{
    // toupper is undefined for negative values, which a plain char can hold; hence the unsigned
    // char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text.empty() || text == "V" || text == "VDC" || text == "A" || text == "ADC";
}

// What a device sent, quoted for a message: at most 40 characters, control characters as '?'.
std::string quotedExcerpt(const std::string &text)
{
    std::string shown = text.substr(0, 40);
    std::replace_if(shown.begin(), shown.end(), [](unsigned char c) { return c < 0x20 || c >= 0x7F; }, '?');
    return "\"" + shown + (text.size() > 40 ? "...\"" : "\"");
}

} // namespace

std::optional<double> parseReading(const std::string &answer)
{
    const size_t first = answer.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const char *start = answer.c_str() + first;
    char *end = nullptr;
    const double value = std::strtod(start, &end);
    // strtod also accepts inf and nan and returns infinity on overflow, as for 1E+400; none of
    // these is a reading. end == start means it found no number.
    if (end == start || !std::isfinite(value))
        return std::nullopt;
    const size_t rest = answer.find_first_not_of(" \t", static_cast<size_t>(end - answer.c_str()));
    const size_t last = answer.find_last_not_of(" \t");
    // What follows the number must be one unit and nothing more: in "-2.5E-03 ADC" rest points at
    // ADC, whereas "1.5,2.5" leaves ",2.5" and is rejected.
    if (rest != std::string::npos && !isUnitSuffix(answer.substr(rest, last + 1 - rest)))
        return std::nullopt;
    return value;
}

std::optional<Configuration> parseConfiguration(const std::string &answer)
{
    std::string text = answer;
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    const size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return std::nullopt;
    std::string name = text.substr(0, blank);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    Configuration configuration;
    if (name == "VOLT" || name == "VOLT:DC")
        configuration.function = Function::DcVoltage;
    else if (name == "CURR" || name == "CURR:DC")
        configuration.function = Function::DcCurrent;
    else
        return std::nullopt;
    // In VOLT +1.0E+01,+1.0E-05 the blank is at 4 and the comma at 13, so 13 - 4 - 1 = 8
    // characters are parsed, giving 10. Without a comma the count is huge and substr stops at the
    // end of the text.
    const std::optional<double> range = parseReading(text.substr(blank + 1, text.find(',') - blank - 1));
    if (!range || !(*range > 0) || *range >= 1e37) // auto range's "DEF" or an overload's 9.9E37
        return std::nullopt;
    configuration.range = *range;
    return configuration;
}

bool isIdentity(const std::string &answer)
{
    return std::count(answer.begin(), answer.end(), ',') == 3 &&
           std::all_of(answer.begin(), answer.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

ScpiMeter::ScpiMeter(std::string resource, std::unique_ptr<Transport> transport,
                     std::chrono::milliseconds commandTimeout)
    : m_resource(std::move(resource)), m_transport(std::move(transport)), m_commandTimeout(commandTimeout)
{
}

// A port where something else listens (a web or login server) greets in its own way, or
// hangs up on a question it does not understand.
std::string ScpiMeter::identity()
{
    const std::string notAMeter = "the device at " + m_resource + " did not answer *IDN? as a meter does";
    std::string answer;
    try {
        // A timeout is not caught here: query's own MeterError already says that no answer came.
        answer = query("*IDN?", m_commandTimeout);
    } catch (const ConnectionLost &) {
        throw MeterError(notAMeter + ": it closed the connection");
    }
    if (!isIdentity(answer))
        throw MeterError(notAMeter + ": it sent " + quotedExcerpt(answer));
    return answer;
}

void ScpiMeter::reset()
{
    send("*RST");
    // Empties the error queue, so that old entries are not blamed on the next checked command.
    send("*CLS");
    // *OPC? answers once the reset is done, and shows the meter listens.
    query("*OPC?", std::max(m_commandTimeout, resetTimeout));
}

// CONF comes first because it presets the function's other settings, which would undo an NPLC sent
// before it.
void ScpiMeter::configure(Function function, double range, double nplc)
{
    const std::string name = function == Function::DcVoltage ? "VOLT" : "CURR";
    sendChecked("CONF:" + name + ":DC " + numberText(range));
    sendChecked(name + ":DC:NPLC " + numberText(nplc));
}

std::optional<ReportedConfiguration> ScpiMeter::configuration()
{
    std::string answer = query("CONF?", m_commandTimeout);
    // Parsed before the answer is moved into the result. An answer that cannot be parsed still
    // reaches the caller as text, with no configuration beside it.
    std::optional<Configuration> configuration = parseConfiguration(answer);
    return ReportedConfiguration{std::move(answer), configuration};
}

double ScpiMeter::read(const ReadingRequest &, std::chrono::milliseconds timeout)
{
    const std::string answer = query("READ?", timeout);
    const std::optional<double> value = parseReading(answer);
    if (!value)
        throw MeterError("the meter at " + m_resource + " answered READ? with \"" + answer + "\", not a number");
    return *value;
}

void ScpiMeter::closeChannel(int scannerChannel)
{
    sendChecked("ROUT:CLOS (@" + std::to_string(scannerChannel) + ")");
}

std::vector<std::string> ScpiMeter::errors()
{
    std::vector<std::string> found;
    // The answer that ends the queue takes one of the 32 turns: 31 errors are returned, 32 throw.
    for (int i = 0; i < maxErrorEntries; ++i) {
        std::string entry = query("SYST:ERR?", m_commandTimeout);
        if (isNoError(entry))
            return found;
        found.push_back(std::move(entry));
    }
    throw MeterError("the meter at " + m_resource + " reports errors without end");
}

void ScpiMeter::send(const std::string &command)
{
    if (!m_transport->send(command, m_commandTimeout))
        throw MeterError("the meter at " + m_resource + " did not take " + command + " within " +
                         secondsText(m_commandTimeout));
}

// timeout bounds the wait for the answer alone; sending has m_commandTimeout to itself, so a call
// can last as long as both together.
std::string ScpiMeter::query(const std::string &command, std::chrono::milliseconds timeout)
{
    send(command);
    std::optional<std::string> answer = m_transport->receiveLine(timeout);
    if (!answer) {
        // A late answer would otherwise be taken for the answer to the next query.
        m_transport->discardInput();
        throw MeterError("the meter at " + m_resource + " did not answer " + command + " within " +
                         secondsText(timeout));
    }
    return *answer;
}

void ScpiMeter::sendChecked(const std::string &command)
{
    send(command);
    // Reading the queue also empties it, so the next checked command starts with no entries of
    // this one.
    const std::vector<std::string> refused = errors();
    if (refused.empty())
        return;
    std::string text;
    for (const std::string &entry : refused)
        text += (text.empty() ? "" : "; ") + entry;
    throw MeterError("the meter at " + m_resource + " refused " + command + ": " + text);
}

} // namespace meter
