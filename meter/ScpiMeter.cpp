#include "ScpiMeter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace meter {
namespace {

// A queue that never empties is a meter gone wrong; stop asking after this many entries.
constexpr int maxErrorEntries = 32;

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

bool isNoError(const std::string &entry)
{
    const size_t comma = entry.find(',');
    const std::string code = entry.substr(0, comma);
    return code == "0" || code == "+0" || code == "-0";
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
    if (end == start || answer.find_first_not_of(" \t", static_cast<size_t>(end - answer.c_str())) != std::string::npos ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

ScpiMeter::ScpiMeter(std::string resource, std::unique_ptr<Transport> transport,
                     std::chrono::milliseconds commandTimeout)
    : m_resource(std::move(resource)), m_transport(std::move(transport)), m_commandTimeout(commandTimeout)
{
}

std::string ScpiMeter::identity()
{
    return query("*IDN?", m_commandTimeout);
}

void ScpiMeter::reset()
{
    send("*RST");
    send("*CLS");
    // *OPC? answers once the reset is done, and shows the meter listens.
    query("*OPC?", m_commandTimeout);
}

void ScpiMeter::configure(Function function, double range, double nplc)
{
    const std::string name = function == Function::DcVoltage ? "VOLT" : "CURR";
    sendChecked("CONF:" + name + ":DC " + numberText(range));
    sendChecked(name + ":DC:NPLC " + numberText(nplc));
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
    const std::vector<std::string> refused = errors();
    if (refused.empty())
        return;
    std::string text;
    for (const std::string &entry : refused)
        text += (text.empty() ? "" : "; ") + entry;
    throw MeterError("the meter at " + m_resource + " refused " + command + ": " + text);
}

} // namespace meter
