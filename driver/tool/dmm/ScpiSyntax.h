// SCPI syntax as the simulated meter reads it: headers matched against command patterns in
// short or long form, error numbers and numbers as sent. Pure text rules; the parameters are in
// ScpiParameters.h.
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
    invalidSuffix = -131,
    suffixNotAllowed = -138,
    invalidStringData = -151,
    triggerIgnored = -211,
    initIgnored = -213,
    triggerDeadlock = -214,
    settingsConflict = -221,
    dataOutOfRange = -222,
    tooMuchData = -223,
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

// A keyword of a pattern: "VOLTage" matches VOLT and VOLTAGE in any case.
bool keywordMatches(std::string_view keyword, std::string_view token);

struct PatternNode {
    std::string_view keyword; // e.g. "VOLTage": VOLT or VOLTAGE in any case
    bool optional;            // in brackets: may be left out
};

// "[SENSe:]VOLTage[:DC]:NPLCycles" -> SENSe?, VOLTage, DC?, NPLCycles.
std::vector<PatternNode> patternNodes(std::string_view pattern);
// Whether the header's keywords (tokens) name the command of the pattern (nodes).
bool headerMatches(const std::vector<PatternNode> &nodes, const std::vector<std::string_view> &tokens);

// Splits text at separator where it is neither inside a quoted string ('...' or "...") nor
// inside parentheses, as program units at ';' and parameters at ','. Pieces are not trimmed.
std::vector<std::string_view> splitOutsideQuotes(std::string_view text, char separator);

// A number as the meter sends it: "+1.000000000E+01".
std::string numberText(double value);

} // namespace veldrv::dmm
