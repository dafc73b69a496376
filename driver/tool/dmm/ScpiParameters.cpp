/*
 * Turns parameter text into values, or throws ScpiError with a code that fits the kind of mistake.
 * splitParameters cuts the text after a header into trimmed pieces; handlers check their number
 * with expectParameters before indexing them, then pass each to the converter for its type. A
 * number goes through fixed steps: limit keywords, refusal of other keywords, measuring the
 * decimal part, conversion, scaling by the suffix and, last, the range check. The functions keep
 * no state between calls.
 */
#include "ScpiParameters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace veldrv::dmm {
namespace {

// The limit a keyword parameter names, if it is MIN, MAX or DEF.
std::optional<double> limitKeyword(std::string_view text, const Limits &limits)
{
    if (keywordMatches("MINimum", text))
        return limits.minimum;
    if (keywordMatches("MAXimum", text))
        return limits.maximum;
    if (keywordMatches("DEFault", text))
        return limits.defaultValue;
    return std::nullopt;
}

// value scaled by the suffix: unit with a prefix. Divides for the small prefixes, so that
// "100 mV" is exactly the 0.1 V a range table holds.
double withSuffix(double value, std::string_view suffix, std::string_view unit)
{
    // M is milli in either case and there is no mega: "2.5MA" is 0.0025 A.
    static const std::pair<std::string_view, int> prefixes[] = {{"", 0}, {"K", 3}, {"M", -3}, {"U", -6},
                                                                 {"N", -9}, {"P", -12}};
    // Settings without a unit, such as counts and masks, refuse every suffix here; a wrong unit
    // where one is allowed ends in invalidSuffix instead.
    if (unit.empty())
        throw ScpiError{suffixNotAllowed};
    for (const auto &[prefix, exponent] : prefixes) {
        // For "mV" with unit V, the sizes agree at prefix M (2 = 1 + 1) and the value is divided
        // by 1000. That power is exact in a double while 0.001 is not, so the result is rounded
        // only once.
        if (suffix.size() == prefix.size() + unit.size() &&
            equalsIgnoringCase(suffix.substr(0, prefix.size()), prefix) &&
            equalsIgnoringCase(suffix.substr(prefix.size()), unit))
            return exponent < 0 ? value / std::pow(10.0, -exponent) : value * std::pow(10.0, exponent);
    }
    throw ScpiError{invalidSuffix};
}

// The length of the decimal number text starts with; throws when it is malformed.
size_t numberLength(std::string_view text)
{
    // A wrong first character means another type of parameter, such as a quoted string, hence
    // dataTypeError. Mistakes further on are numericDataError.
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
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "+" do not.
    size_t mantissaDigits = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissaDigits += digits();
    }
    if (mantissaDigits == 0)
        throw ScpiError{numericDataError};
    // An E straight after the mantissa is always taken as an exponent, so "1E" is an error and not
    // a 1 with a suffix. "1e-3 S" gives length 4 and leaves " S" to the caller.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            throw ScpiError{numericDataError};
    }
    return i;
}

} // namespace

double numericParameter(std::string_view text, const Limits &limits, std::string_view unit)
{
    // A limit is returned as it stands, without suffix or range check.
    if (const std::optional<double> limit = limitKeyword(text, limits))
        return *limit;
    // Must follow the limit keywords. Without it, a word such as AUTO would be reported by
    // numberLength as a wrong data type.
    if (isKeywordText(text))
        throw ScpiError{illegalParameterValue};
    const size_t length = numberLength(text);
    // Only the measured part is converted, which keeps out forms strtod would take by itself, such
    // as hexadecimal. The copy supplies the terminating null that a view lacks.
    double value = std::strtod(std::string(text.substr(0, length)).c_str(), nullptr);
    const std::string_view suffix = trimmed(text.substr(length));
    if (!suffix.empty()) {
        if (!isKeywordText(suffix))
            throw ScpiError{numericDataError};
        value = withSuffix(value, suffix, unit);
    }
    // Checked after scaling: "4000 MS" is 4 and passes a maximum of 3600. An overflow such as
    // 1E999 arrives as infinity and is refused here.
    if (!std::isfinite(value) || value < limits.minimum || value > limits.maximum)
        throw ScpiError{dataOutOfRange};
    return value;
}

std::optional<double> automaticOrNumber(std::string_view text, const Limits &limits, std::string_view unit)
{
    // DEF is caught before numericParameter sees it, so the limits' defaultValue is never returned
    // from here; MIN and MAX still give their limits.
    if (keywordMatches("AUTO", text) || keywordMatches("DEFault", text))
        return std::nullopt;
    return numericParameter(text, limits, unit);
}

std::optional<double> limitQuery(const std::vector<std::string> &parameters, const Limits &limits)
{
    expectParameters(parameters, 0, 1);
    if (parameters.empty())
        return std::nullopt;
    if (const std::optional<double> limit = limitKeyword(parameters[0], limits))
        return limit;
    // A query cannot take a plain number: that is dataTypeError, while an unknown keyword is
    // illegalParameterValue.
    throw ScpiError{isKeywordText(parameters[0]) ? illegalParameterValue : dataTypeError};
}

bool booleanParameter(std::string_view text)
{
    if (equalsIgnoringCase(text, "ON"))
        return true;
    if (equalsIgnoringCase(text, "OFF"))
        return false;
    // 0.4 rounds to 0 and is false; 0.5 and -1 are true. The limits keep lround within a 32-bit
    // long.
    return std::lround(numericParameter(text, {-1e9, 1e9, 0})) != 0;
}

size_t keywordParameter(std::string_view text, std::initializer_list<std::string_view> keywords)
{
    if (!isKeywordText(text))
        throw ScpiError{dataTypeError};
    // The index follows the order of the caller's list, and callers may cast it to an enumerator,
    // so reordering a list changes its meaning.
    const auto found = std::find_if(keywords.begin(), keywords.end(),
                                    [&](std::string_view keyword) { return keywordMatches(keyword, text); });
    if (found == keywords.end())
        throw ScpiError{illegalParameterValue};
    return static_cast<size_t>(found - keywords.begin());
}

std::string stringParameter(std::string_view text)
{
    if (text.empty() || (text[0] != '"' && text[0] != '\''))
        throw ScpiError{dataTypeError};
    const char quote = text[0];
    std::string contents;
    // Only the opening kind of quote is special. In "a""b" the second quote is followed by
    // another, so one is kept and the extra skipped; the last quote ends the text and returns a"b.
    // A missing closing quote runs out of the loop into the same error as trailing text.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != quote) {
            contents += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            contents += quote;
            ++i;
        } else if (i + 1 == text.size()) {
            return contents;
        } else {
            break; // something after the closing quote
        }
    }
    throw ScpiError{invalidStringData};
}

int channelListParameter(std::string_view text, int first, int last)
{
    if (text.size() < 4 || text.substr(0, 2) != "(@" || text.back() != ')')
        throw ScpiError{dataTypeError};
    // Drops "(@" and ")", three characters in all: "(@105)" has 6, which leaves the 3 of "105".
    const std::string_view list = trimmed(text.substr(2, text.size() - 3));
    // Tested before the digits, so that "(@101,102)" or "(@101:103)" is reported as a conflict and
    // not as a malformed channel.
    if (list.find_first_of(",:") != std::string_view::npos)
        throw ScpiError{settingsConflict};
    // Three digits at most keep atoi from overflowing, and the digit test rules out signs. The
    // empty test catches blanks alone, as in "(@ )".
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
    // No text means no parameters; without this return the blank piece would be a syntax error
    // below.
    if (trimmed(text).empty())
        return parameters;
    for (const std::string_view piece : splitOutsideQuotes(text, ',')) {
        const std::string_view parameter = trimmed(piece);
        // Catches a gap between commas, as in "1,,2".
        if (parameter.empty())
            throw ScpiError{syntaxError};
        parameters.emplace_back(parameter);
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

} // namespace veldrv::dmm
