#include "ScpiProcessor.h"

#include "ScpiCommands.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace veldrv::dmm {
namespace {

// The event status bit an error number sets, by its class.
uint8_t eventBitOf(int code)
{
    if (code <= -100 && code > -200)
        return commandErrorBit;
    if (code <= -200 && code > -300)
        return executionError;
    if (code <= -300 && code > -400)
        return deviceDependentError;
    if (code <= -400 && code > -500)
        return queryError;
    return 0;
}

} // namespace

ScpiProcessor::ScpiProcessor(SimulatedDmm &dmm) : m_dmm(dmm)
{
    reset();
}

ScpiReply ScpiProcessor::process(std::string_view line)
{
    ScpiReply reply;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (std::any_of(line.begin(), line.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && byte != '\t') || byte >= 0x7F;
        })) {
        pushError(invalidCharacter);
        return reply;
    }
    try {
        std::vector<std::string_view> path; // every message starts at the root
        size_t start = 0;
        for (size_t i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == ';') {
                execute(trimmed(line.substr(start, i - start)), path, reply);
                start = i + 1;
            }
        }
    } catch (const ScpiError &error) {
        pushError(error.code);
    }
    return reply;
}

// path: the keywords before the last one of the previous header, which a relative header
// continues; updated to this header's.
void ScpiProcessor::execute(std::string_view text, std::vector<std::string_view> &path, ScpiReply &reply)
{
    if (text.empty())
        return;
    const size_t blank = text.find_first_of(" \t");
    std::string_view header = text.substr(0, blank);
    const std::string_view parameterText = blank == std::string_view::npos ? std::string_view() : text.substr(blank);
    if (!std::all_of(header.begin(), header.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '*' || c == '?';
        }))
        throw ScpiError{invalidCharacter};
    const bool query = header.back() == '?';
    if (query)
        header.remove_suffix(1);
    const bool common = !header.empty() && header[0] == '*';
    const bool absolute = !common && !header.empty() && header[0] == ':';
    if (absolute)
        header.remove_prefix(1);
    std::vector<std::string_view> tokens;
    for (size_t start = 0;;) {
        const size_t colon = header.find(':', start);
        tokens.push_back(header.substr(start, colon - start));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view token = i == 0 && common ? tokens[i].substr(1) : tokens[i];
        if (!isKeywordText(token) || (common && tokens.size() > 1))
            throw ScpiError{syntaxError};
    }
    if (!common) {
        if (!absolute)
            tokens.insert(tokens.begin(), path.begin(), path.end());
        path.assign(tokens.begin(), tokens.end() - 1);
    }
    for (const auto &command : ScpiCommands::table()) {
        if (command.query == query && headerMatches(command.nodes, tokens)) {
            command.handler(*this, splitParameters(parameterText), reply);
            return;
        }
    }
    throw ScpiError{undefinedHeader};
}

void ScpiProcessor::configure(Function function, const std::vector<std::string> &parameters)
{
    expectParameters(parameters, 0, 2);
    const std::vector<double> &ranges = measuringRanges(function);
    std::optional<double> range;
    if (!parameters.empty() && !equalsIgnoringCase(parameters[0], "AUTO")) {
        const double wanted = numericParameter(parameters[0], 0, ranges.back(), ranges.back());
        range = *std::find_if(ranges.begin(), ranges.end(), [&](double each) { return each >= wanted; });
    }
    if (parameters.size() == 2)
        numericParameter(parameters[1], 0, ranges.back(), 0); // resolution: checked, then set by NPLC
    m_function = function;
    m_range[static_cast<int>(function)] = range;
    m_lastReading.reset();
}

// "VOLT +1.000000000E+01,+1.000000000E-05": function, range (or AUTO) and resolution, the
// latter on the range auto range chose last.
std::string ScpiProcessor::configuration() const
{
    const int index = static_cast<int>(m_function);
    const std::optional<double> &range = m_range[index];
    return std::string("\"") + (m_function == Function::DcVoltage ? "VOLT " : "CURR ") +
           (range ? numberText(*range) : "AUTO") + "," +
           numberText(resolution(range.value_or(m_autoRange[index]), m_nplc[index])) + "\"";
}

double ScpiProcessor::takeReading(ScpiReply &reply)
{
    const int index = static_cast<int>(m_function);
    reply.busy += std::chrono::milliseconds(std::lround(m_nplc[index] * powerLineCycle.count()));
    const SimulatedDmm::Reading reading = m_dmm.measure(m_function, m_range[index], m_nplc[index], measuredChannel());
    if (!m_range[index])
        m_autoRange[index] = reading.range;
    return reading.value;
}

// The closed scanner channel wins over the bare probe; -1 when the input is open.
int ScpiProcessor::measuredChannel() const
{
    if (m_scannerChannel)
        return *m_scannerChannel - firstScannerChannel;
    return m_probeChannel.value_or(-1);
}

// The status byte as *STB? reads it: its request-service bit stands for the summary of the
// enabled bits, which *STB? does not clear.
uint8_t ScpiProcessor::statusByte(const ScpiReply &reply) const
{
    uint8_t status = 0;
    if (!m_errors.empty())
        status |= errorAvailable;
    if (reply.hasResponse)
        status |= messageAvailable;
    if (m_eventStatus & m_eventEnable)
        status |= eventSummary;
    if (status & m_serviceEnable)
        status |= requestService;
    return status;
}

// As IEEE 488.2 says, *RST leaves the status registers, their enables and the error queue.
void ScpiProcessor::reset()
{
    m_function = Function::DcVoltage;
    for (const Function function : {Function::DcVoltage, Function::DcCurrent}) {
        const int index = static_cast<int>(function);
        m_range[index] = std::nullopt;
        m_autoRange[index] = measuringRanges(function).back(); // auto range starts at the top
        m_nplc[index] = 10;
    }
    m_scannerChannel.reset();
    m_lastReading.reset();
}

void ScpiProcessor::pushError(int code)
{
    m_eventStatus |= eventBitOf(code);
    if (m_errors.size() < errorQueueSize)
        m_errors.push_back(code);
    else
        m_errors.back() = queueOverflow;
}

} // namespace veldrv::dmm
