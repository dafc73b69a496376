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

// The unit a function's ranges and resolutions are given in.
std::string_view unitOf(Function function)
{
    return function == Function::DcVoltage ? "V" : "A";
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
        for (const std::string_view unit : splitOutsideQuotes(line, ';'))
            execute(trimmed(unit), path, reply);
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

std::optional<double> rangeParameter(Function function, std::string_view text)
{
    const std::vector<double> &ranges = measuringRanges(function);
    const std::optional<double> wanted = automaticOrNumber(text, {0, ranges.back(), ranges.back()}, unitOf(function));
    if (!wanted)
        return std::nullopt;
    // A hair of tolerance, so that a value scaled from its suffix picks its own range.
    return *std::find_if(ranges.begin(), ranges.end(), [&](double each) { return each >= *wanted * (1 - 1e-12); });
}

void ScpiProcessor::configure(Function function, const std::vector<std::string> &parameters)
{
    expectParameters(parameters, 0, 2);
    const std::optional<double> range = parameters.empty() ? std::nullopt : rangeParameter(function, parameters[0]);
    if (parameters.size() == 2) // the resolution: checked, then set by the integration time
        numericParameter(parameters[1], {0, measuringRanges(function).back(), 0}, unitOf(function));
    selectFunction(function);
    m_settings.range[static_cast<int>(function)] = range;
    // As bench meters do, CONFigure and MEASure? set the trigger system up for one reading.
    const MeterSettings preset{};
    m_settings.triggerSource = preset.triggerSource;
    m_settings.triggerCount = preset.triggerCount;
    m_settings.sampleCount = preset.sampleCount;
    m_settings.triggerDelay = preset.triggerDelay;
}

// A new function ends a measurement and invalidates the readings taken.
void ScpiProcessor::selectFunction(Function function)
{
    m_settings.function = function;
    m_triggersAwaited = 0;
    m_readings.clear();
}

// "VOLT +1.000000000E+01,+1.000000000E-05": function, range and resolution. With auto range, the
// range is the one auto range chose last, as it is on bench meters.
std::string ScpiProcessor::configuration() const
{
    const Function function = m_settings.function;
    return std::string("\"") + (function == Function::DcVoltage ? "VOLT " : "CURR ") +
           numberText(presentRange(function)) + "," +
           numberText(resolution(presentRange(function), m_settings.nplc[static_cast<int>(function)])) + "\"";
}

// The range a function measures on: the fixed one, or the one auto range chose last.
double ScpiProcessor::presentRange(Function function) const
{
    const int index = static_cast<int>(function);
    return m_settings.range[index].value_or(m_autoRange[index]);
}

// INITiate: readings for every trigger of TRIG:COUN into the reading memory, at once unless the
// triggers come over the bus. The simulated bench's trigger input is fed by nothing that waits,
// so an external trigger comes as soon as the meter is ready, as an immediate one does.
void ScpiProcessor::initiate(ScpiReply &reply)
{
    if (m_triggersAwaited > 0)
        throw ScpiError{initIgnored};
    if (static_cast<long long>(m_settings.triggerCount) * m_settings.sampleCount > readingMemory)
        throw ScpiError{tooMuchData};
    m_readings.clear();
    m_triggersAwaited = m_settings.triggerCount;
    while (m_settings.triggerSource != TriggerSource::Bus && m_triggersAwaited > 0)
        trigger(reply);
}

// One trigger: SAMP:COUN readings, each after the trigger delay.
void ScpiProcessor::trigger(ScpiReply &reply)
{
    const double delay = m_settings.triggerDelay.value_or(automaticTriggerDelay); // [s]
    const auto delayTime = std::chrono::milliseconds(std::lround(delay * 1000));
    for (int i = 0; i < m_settings.sampleCount; ++i) {
        reply.busy += delayTime;
        m_readings.push_back(takeReading(reply));
    }
    --m_triggersAwaited;
}

// The readings of the last INIT, comma-separated.
std::string ScpiProcessor::fetch() const
{
    if (m_triggersAwaited > 0)
        throw ScpiError{triggerDeadlock}; // the triggers cannot come while the meter answers
    if (m_readings.empty())
        throw ScpiError{dataStale};
    std::string text;
    for (const double reading : m_readings)
        text += (text.empty() ? "" : ",") + numberText(reading);
    return text;
}

double ScpiProcessor::takeReading(ScpiReply &reply)
{
    const Function function = m_settings.function;
    const int index = static_cast<int>(function);
    const double nplc = m_settings.nplc[index];
    reply.busy += std::chrono::milliseconds(std::lround(nplc * powerLineCycle.count()));
    const SimulatedDmm::Reading reading = m_dmm.measure(function, m_settings.range[index], nplc, measuredChannel());
    if (!m_settings.range[index])
        m_autoRange[index] = reading.range;
    return reading.value;
}

// The closed scanner channel wins over the bare probe; -1 when the input is open.
int ScpiProcessor::measuredChannel() const
{
    if (m_settings.scannerChannel)
        return *m_settings.scannerChannel - firstScannerChannel;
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
    m_settings = MeterSettings();
    for (const Function function : {Function::DcVoltage, Function::DcCurrent})
        m_autoRange[static_cast<int>(function)] = measuringRanges(function).back(); // auto range starts at the top
    m_readings.clear();
    m_triggersAwaited = 0;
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
