#include "ScpiProcessor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace veldrv::dmm {
namespace {

// Thrown by a command to report an error number.
struct ScpiError {
    int code;
};

constexpr const char *identity = "veldrv-sim,Simulated DMM,0,1.0";
constexpr int firstScannerChannel = 101;
constexpr int lastScannerChannel = 116;
constexpr double minimumNplc = 0.02;
constexpr double maximumNplc = 100;

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// A keyword of a command pattern: "VOLTage" matches VOLT and VOLTAGE in any case.
bool keywordMatches(std::string_view pattern, std::string_view token)
{
    const size_t shortLength =
        std::find_if(pattern.begin(), pattern.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }) -
        pattern.begin();
    return equalsIgnoringCase(token, pattern) || equalsIgnoringCase(token, pattern.substr(0, shortLength));
}

struct PatternNode {
    std::string_view keyword;
    bool optional;
};

// "[SENSe:]VOLTage[:DC]:NPLCycles" -> SENSe?, VOLTage, DC?, NPLCycles.
std::vector<PatternNode> patternNodes(std::string_view pattern)
{
    std::vector<PatternNode> nodes;
    bool optional = false;
    size_t start = 0;
    for (size_t i = 0; i <= pattern.size(); ++i) {
        const char c = i < pattern.size() ? pattern[i] : ':';
        if (c == '[' || c == ']' || c == ':') {
            if (i > start)
                nodes.push_back({pattern.substr(start, i - start), optional});
            if (c == '[')
                optional = true;
            if (c == ']')
                optional = false;
            start = i + 1;
        }
    }
    return nodes;
}

bool headerMatches(const std::vector<PatternNode> &nodes, size_t node, const std::vector<std::string_view> &tokens,
                   size_t token)
{
    if (node == nodes.size())
        return token == tokens.size();
    if (nodes[node].optional && headerMatches(nodes, node + 1, tokens, token))
        return true;
    return token < tokens.size() && keywordMatches(nodes[node].keyword, tokens[token]) &&
           headerMatches(nodes, node + 1, tokens, token + 1);
}

bool isKeywordText(std::string_view text)
{
    return !text.empty() && std::isalpha(static_cast<unsigned char>(text[0])) &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// A decimal numeric parameter: [+|-]digits[.digits][E[+|-]digits], or MIN, MAX, DEF.
double numericParameter(std::string_view text, double minimum, double maximum, double defaultValue)
{
    if (equalsIgnoringCase(text, "MIN") || equalsIgnoringCase(text, "MINimum"))
        return minimum;
    if (equalsIgnoringCase(text, "MAX") || equalsIgnoringCase(text, "MAXimum"))
        return maximum;
    if (equalsIgnoringCase(text, "DEF") || equalsIgnoringCase(text, "DEFault"))
        return defaultValue;
    if (isKeywordText(text))
        throw ScpiError{illegalParameterValue};
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '+' || text[0] == '-' ||
                          text[0] == '.'))
        throw ScpiError{dataTypeError};
    size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    const auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        return i - start;
    };
    size_t mantissaDigits = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissaDigits += digits();
    }
    if (mantissaDigits == 0)
        throw ScpiError{numericDataError};
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            throw ScpiError{numericDataError};
    }
    if (i < text.size())
        throw ScpiError{isKeywordText(text.substr(i)) ? suffixNotAllowed : numericDataError};
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(value) || value < minimum || value > maximum)
        throw ScpiError{dataOutOfRange};
    return value;
}

// "(@105)": one scanner channel; the meter's scanner closes one channel at a time.
int scannerChannelParameter(std::string_view text)
{
    if (text.size() < 4 || text.substr(0, 2) != "(@" || text.back() != ')')
        throw ScpiError{dataTypeError};
    const std::string_view list = trimmed(text.substr(2, text.size() - 3));
    if (list.find_first_of(",:") != std::string_view::npos)
        throw ScpiError{settingsConflict};
    if (list.empty() || list.size() > 3 ||
        !std::all_of(list.begin(), list.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        throw ScpiError{illegalParameterValue};
    const int channel = std::atoi(std::string(list).c_str());
    if (channel < firstScannerChannel || channel > lastScannerChannel)
        throw ScpiError{dataOutOfRange};
    return channel;
}

// Parameters split at commas outside parentheses, each without surrounding blanks.
std::vector<std::string> splitParameters(std::string_view text)
{
    std::vector<std::string> parameters;
    if (trimmed(text).empty())
        return parameters;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '(')
            ++depth;
        else if (i < text.size() && text[i] == ')')
            depth = std::max(0, depth - 1);
        else if (i == text.size() || (text[i] == ',' && depth == 0)) {
            const std::string_view parameter = trimmed(text.substr(start, i - start));
            if (parameter.empty())
                throw ScpiError{syntaxError};
            parameters.emplace_back(parameter);
            start = i + 1;
        }
    }
    return parameters;
}

void expectParameters(const std::vector<std::string> &parameters, size_t minimum, size_t maximum)
{
    if (parameters.size() < minimum)
        throw ScpiError{missingParameter};
    if (parameters.size() > maximum)
        throw ScpiError{parameterNotAllowed};
}

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.9E", value);
    return text;
}

} // namespace

// The commands the meter knows, with what each does.
struct ScpiCommands {
    using Handler = std::function<void(ScpiProcessor &, const std::vector<std::string> &, ScpiReply &)>;
    struct Command {
        std::string_view pattern;
        bool query;
        Handler handler;
        std::vector<PatternNode> nodes{};
    };

    // Several queries in one message answer in one line, separated by ';'.
    static void respond(ScpiReply &reply, const std::string &response)
    {
        if (reply.hasResponse)
            reply.response += ';';
        reply.hasResponse = true;
        reply.response += response;
    }

    static void none(const std::vector<std::string> &parameters) { expectParameters(parameters, 0, 0); }

    static std::vector<Command> &table()
    {
        static std::vector<Command> commands = [] {
            using P = ScpiProcessor;
            using Params = const std::vector<std::string> &;
            std::vector<Command> list{
                {"*IDN", true, [](P &, Params p, ScpiReply &r) { none(p); respond(r, identity); }},
                {"*RST", false, [](P &s, Params p, ScpiReply &) { none(p); s.reset(); }},
                {"*CLS", false, [](P &s, Params p, ScpiReply &) { none(p); s.m_errors.clear(); }},
                {"*OPC", true, [](P &, Params p, ScpiReply &r) { none(p); respond(r, "1"); }},
                {"*OPC", false, [](P &, Params p, ScpiReply &) { none(p); }},
                {"*WAI", false, [](P &, Params p, ScpiReply &) { none(p); }},
                {"*TST", true, [](P &, Params p, ScpiReply &r) { none(p); respond(r, "+0"); }},
                {"ABORt", false, [](P &, Params p, ScpiReply &) { none(p); }},
                {"CONFigure:VOLTage[:DC]", false,
                 [](P &s, Params p, ScpiReply &) { s.configure(Function::DcVoltage, p); }},
                {"CONFigure:CURRent[:DC]", false,
                 [](P &s, Params p, ScpiReply &) { s.configure(Function::DcCurrent, p); }},
                {"CONFigure", true,
                 [](P &s, Params p, ScpiReply &r) {
                     none(p);
                     const auto &range = s.m_range[static_cast<int>(s.m_function)];
                     respond(r, std::string("\"") + (s.m_function == Function::DcVoltage ? "VOLT" : "CURR") + " " +
                                  (range ? numberText(*range) : "AUTO") + "\"");
                 }},
                {"MEASure:VOLTage[:DC]", true,
                 [](P &s, Params p, ScpiReply &r) {
                     s.configure(Function::DcVoltage, p);
                     respond(r, numberText(s.takeReading(r)));
                 }},
                {"MEASure:CURRent[:DC]", true,
                 [](P &s, Params p, ScpiReply &r) {
                     s.configure(Function::DcCurrent, p);
                     respond(r, numberText(s.takeReading(r)));
                 }},
                {"READ", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, numberText(s.takeReading(r))); }},
                {"INITiate[:IMMediate]", false,
                 [](P &s, Params p, ScpiReply &r) { none(p); s.m_lastReading = s.takeReading(r); }},
                {"FETCh", true,
                 [](P &s, Params p, ScpiReply &r) {
                     none(p);
                     if (!s.m_lastReading)
                         throw ScpiError{dataStale};
                     respond(r, numberText(*s.m_lastReading));
                 }},
                {"[SENSe:]VOLTage[:DC]:NPLCycles", false,
                 [](P &s, Params p, ScpiReply &) {
                     expectParameters(p, 1, 1);
                     s.m_nplc[0] = numericParameter(p[0], minimumNplc, maximumNplc, 10);
                 }},
                {"[SENSe:]CURRent[:DC]:NPLCycles", false,
                 [](P &s, Params p, ScpiReply &) {
                     expectParameters(p, 1, 1);
                     s.m_nplc[1] = numericParameter(p[0], minimumNplc, maximumNplc, 10);
                 }},
                {"[SENSe:]VOLTage[:DC]:NPLCycles", true,
                 [](P &s, Params p, ScpiReply &r) { none(p); respond(r, numberText(s.m_nplc[0])); }},
                {"[SENSe:]CURRent[:DC]:NPLCycles", true,
                 [](P &s, Params p, ScpiReply &r) { none(p); respond(r, numberText(s.m_nplc[1])); }},
                {"ROUTe:CLOSe", false,
                 [](P &s, Params p, ScpiReply &) {
                     expectParameters(p, 1, 1);
                     s.m_scannerChannel = scannerChannelParameter(p[0]);
                 }},
                {"ROUTe:CLOSe", true,
                 [](P &s, Params p, ScpiReply &r) {
                     expectParameters(p, 1, 1);
                     respond(r, s.m_scannerChannel == scannerChannelParameter(p[0]) ? "1" : "0");
                 }},
                {"ROUTe:OPEN", false,
                 [](P &s, Params p, ScpiReply &) {
                     expectParameters(p, 0, 1);
                     if (p.empty() || s.m_scannerChannel == scannerChannelParameter(p[0]))
                         s.m_scannerChannel.reset();
                 }},
                {"SYSTem:ERRor[:NEXT]", true,
                 [](P &s, Params p, ScpiReply &r) {
                     none(p);
                     const int code = s.m_errors.empty() ? noError : s.m_errors.front();
                     if (!s.m_errors.empty())
                         s.m_errors.pop_front();
                     respond(r, (code == noError ? std::string("+0") : std::to_string(code)) + ",\"" +
                                  std::string(scpiErrorText(code)) + "\"");
                 }},
                {"SYSTem:VERSion", true, [](P &, Params p, ScpiReply &r) { none(p); respond(r, "1999.0"); }},
                {"SIMulate:PROBe", false,
                 [](P &s, Params p, ScpiReply &) {
                     expectParameters(p, 1, 1);
                     if (equalsIgnoringCase(p[0], "NONE"))
                         s.m_probeChannel.reset();
                     else
                         s.m_probeChannel = static_cast<int>(numericParameter(p[0], 0, maxChannels - 1, 0));
                 }},
                {"SIMulate:PROBe", true,
                 [](P &s, Params p, ScpiReply &r) {
                     none(p);
                     respond(r, s.m_probeChannel ? std::to_string(*s.m_probeChannel) : "NONE");
                 }},
            };
            for (auto &command : list)
                command.nodes = patternNodes(command.pattern);
            return list;
        }();
        return commands;
    }
};

std::string_view scpiErrorText(int code)
{
    switch (code) {
    case noError: return "No error";
    case commandError: return "Command error";
    case invalidCharacter: return "Invalid character";
    case syntaxError: return "Syntax error";
    case dataTypeError: return "Data type error";
    case parameterNotAllowed: return "Parameter not allowed";
    case missingParameter: return "Missing parameter";
    case undefinedHeader: return "Undefined header";
    case numericDataError: return "Numeric data error";
    case suffixNotAllowed: return "Suffix not allowed";
    case settingsConflict: return "Settings conflict";
    case dataOutOfRange: return "Data out of range";
    case illegalParameterValue: return "Illegal parameter value";
    case dataStale: return "Data stale";
    case queueOverflow: return "Queue overflow";
    case inputBufferOverrun: return "Input buffer overrun";
    default: return "Error";
    }
}

ScpiProcessor::ScpiProcessor(SimulatedDmm &dmm) : m_dmm(dmm) {}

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
        size_t start = 0;
        for (size_t i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == ';') {
                execute(trimmed(line.substr(start, i - start)), reply);
                start = i + 1;
            }
        }
    } catch (const ScpiError &error) {
        pushError(error.code);
    }
    return reply;
}

void ScpiProcessor::execute(std::string_view text, ScpiReply &reply)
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
    if (!common && !header.empty() && header[0] == ':')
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
    for (auto &command : ScpiCommands::table()) {
        if (command.query == query && headerMatches(command.nodes, 0, tokens, 0)) {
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

double ScpiProcessor::takeReading(ScpiReply &reply)
{
    const int index = static_cast<int>(m_function);
    reply.busy += std::chrono::milliseconds(std::lround(m_nplc[index] * powerLineCycle.count()));
    return m_dmm.measure(m_function, m_range[index], m_nplc[index], measuredChannel());
}

// The closed scanner channel wins over the bare probe; -1 when the input is open.
int ScpiProcessor::measuredChannel() const
{
    if (m_scannerChannel)
        return *m_scannerChannel - firstScannerChannel;
    return m_probeChannel.value_or(-1);
}

void ScpiProcessor::reset()
{
    m_function = Function::DcVoltage;
    m_range[0] = m_range[1] = std::nullopt;
    m_nplc[0] = m_nplc[1] = 10;
    m_scannerChannel.reset();
    m_lastReading.reset();
}

void ScpiProcessor::pushError(int code)
{
    if (m_errors.size() < errorQueueSize)
        m_errors.push_back(code);
    else
        m_errors.back() = queueOverflow;
}

} // namespace veldrv::dmm
