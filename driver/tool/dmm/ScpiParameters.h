// The parameters the simulated meter's commands take, read as SCPI says: decimal numbers with
// MIN, MAX and DEF and unit suffixes, booleans, keywords, quoted strings and channel lists.
// Each throws ScpiError with the standard number when the text is not what it should be.
#pragma once

#include "ScpiSyntax.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldrv::dmm {

// What a numeric setting takes, and what MIN, MAX and DEF stand for.
struct Limits {
    double minimum;
    double maximum;
    double defaultValue;
};

// A decimal numeric parameter: [+|-]digits[.digits][E[+|-]digits], optionally followed (blanks
// allowed) by unit with a prefix (K, M, U, N or P: "10 mV", "2.5MA", "1e-3 S"), or MIN, MAX,
// DEF. unit empty: the parameter takes no suffix.
double numericParameter(std::string_view text, const Limits &limits, std::string_view unit = {});
// A setting the meter can choose itself: nothing for AUTO or DEF, otherwise numericParameter.
std::optional<double> automaticOrNumber(std::string_view text, const Limits &limits, std::string_view unit = {});
// MIN, MAX or DEF as a query's parameter names (RANGe? MAX): that limit; nothing when absent.
// Any other parameter is refused.
std::optional<double> limitQuery(const std::vector<std::string> &parameters, const Limits &limits);
// ON, OFF, or a number: true when it rounds to other than zero.
bool booleanParameter(std::string_view text);
// A character parameter among keywords in pattern form ("IMMediate"): the index of the one named.
size_t keywordParameter(std::string_view text, std::initializer_list<std::string_view> keywords);
// A quoted string, '...' or "...", with a doubled quote standing for one: its contents.
std::string stringParameter(std::string_view text);
// "(@105)": one scanner channel from first to last; the scanner closes one at a time.
int channelListParameter(std::string_view text, int first, int last);
// Parameters split at commas outside strings and parentheses, each without surrounding blanks.
std::vector<std::string> splitParameters(std::string_view text);
// Throws -109 or -108 when there are fewer or more parameters than allowed.
void expectParameters(const std::vector<std::string> &parameters, size_t minimum, size_t maximum);

} // namespace veldrv::dmm
