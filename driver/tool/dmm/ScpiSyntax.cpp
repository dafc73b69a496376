#include "ScpiSyntax.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace veldrv::dmm {
namespace {

// A keyword of a command pattern: "VOLTage" matches VOLT and VOLTAGE in any case.
bool keywordMatches(std::string_view pattern, std::string_view token)
{
    const size_t shortLength =
        std::find_if(pattern.begin(), pattern.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }) -
        pattern.begin();
    return equalsIgnoringCase(token, pattern) || equalsIgnoringCase(token, pattern.substr(0, shortLength));
}

bool matchesFrom(const std::vector<PatternNode> &nodes, size_t node, const std::vector<std::string_view> &tokens,
                 size_t token)
{
    if (node == nodes.size())
        return token == tokens.size();
    if (nodes[node].optional && matchesFrom(nodes, node + 1, tokens, token))
        return true;
    return token < tokens.size() && keywordMatches(nodes[node].keyword, tokens[token]) &&
           matchesFrom(nodes, node + 1, tokens, token + 1);
}

} // namespace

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

bool isKeywordText(std::string_view text)
{
    return !text.empty() && std::isalpha(static_cast<unsigned char>(text[0])) &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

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

bool headerMatches(const std::vector<PatternNode> &nodes, const std::vector<std::string_view> &tokens)
{
    return matchesFrom(nodes, 0, tokens, 0);
}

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

int channelListParameter(std::string_view text, int first, int last)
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
    if (channel < first || channel > last)
        throw ScpiError{dataOutOfRange};
    return channel;
}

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

} // namespace veldrv::dmm
