// SCPI syntax as the simulated meter reads it: headers matched against command patterns in
// short or long form, and parameters of the kinds its commands take. Pure text rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veldrv::dmm {

// Standard SCPI error numbers the meter reports.
enum ScpiErrorCode : int {
    noError = 0,
    commandError = -100,
    invalidCharacter = -101,
    syntaxError = -102,
    dataTypeError = -104,
    parameterNotAllowed = -108,
    missingParameter = -109,
    undefinedHeader = -113,
    numericDataError = -120,
    suffixNotAllowed = -138,
    settingsConflict = -221,
    dataOutOfRange = -222,
    illegalParameterValue = -224,
    dataStale = -230,
    queueOverflow = -350,
    inputBufferOverrun = -363,
};

// The standard text of an error number, e.g. "Undefined header".
std::string_view scpiErrorText(int code);

// Thrown by a rule or a command to report an error number.
struct ScpiError {
    int code;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string_view trimmed(std::string_view text);
// A letter followed by letters and digits, as a header keyword or a character parameter.
bool isKeywordText(std::string_view text);

struct PatternNode {
    std::string_view keyword; // e.g. "VOLTage": VOLT or VOLTAGE in any case
    bool optional;            // in brackets: may be left out
};

// "[SENSe:]VOLTage[:DC]:NPLCycles" -> SENSe?, VOLTage, DC?, NPLCycles.
std::vector<PatternNode> patternNodes(std::string_view pattern);
// Whether the header's keywords (tokens) name the command of the pattern (nodes).
bool headerMatches(const std::vector<PatternNode> &nodes, const std::vector<std::string_view> &tokens);

// A decimal numeric parameter: [+|-]digits[.digits][E[+|-]digits], or MIN, MAX, DEF.
double numericParameter(std::string_view text, double minimum, double maximum, double defaultValue);
// "(@105)": one scanner channel from first to last; the scanner closes one at a time.
int channelListParameter(std::string_view text, int first, int last);
// Parameters split at commas outside parentheses, each without surrounding blanks.
std::vector<std::string> splitParameters(std::string_view text);
// Throws -109 or -108 when there are fewer or more parameters than allowed.
void expectParameters(const std::vector<std::string> &parameters, size_t minimum, size_t maximum);

// A number as the meter sends it: "+1.000000000E+01".
std::string numberText(double value);

} // namespace veldrv::dmm
