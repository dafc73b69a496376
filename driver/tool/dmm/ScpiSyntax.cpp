/*
 * Stateless text rules: patterns are cut into keyword nodes, program text into pieces, and a
 * header's tokens are compared with the nodes by a recursive match that tries optional nodes both
 * ways. The splitting functions return views into the text they are given, so that text must
 * outlive their results. A keyword is accepted in its short or its long form and in nothing
 * between.
 */
#include "ScpiSyntax.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace veldrv::dmm {
namespace {

// Backtracks over optional nodes: each is first left out and, if the rest then fails, matched
// against the present token. With [SENSe:]VOLTage[:DC] and the single token VOLT, SENSe is
// skipped, VOLTage takes the token and DC is skipped, so nodes and tokens run out together. A
// token left over fails the match.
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
    case invalidSuffix: return "Invalid suffix";
    case suffixNotAllowed: return "Suffix not allowed";
    case invalidStringData: return "Invalid string data";
    case triggerIgnored: return "Trigger ignored";
    case initIgnored: return "Init ignored";
    case triggerDeadlock: return "Trigger deadlock";
    case settingsConflict: return "Settings conflict";
    case dataOutOfRange: return "Data out of range";
    case tooMuchData: return "Too much data";
    case illegalParameterValue: return "Illegal parameter value";
    case dataStale: return "Data stale";
    case queueOverflow: return "Queue overflow";
    case inputBufferOverrun: return "Input buffer overrun";
    // A number without a case still gets a text, so the result is never empty.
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
    // The last non-blank must exist, because a first one was found. For " VOLT " first is 1 and
    // the last is 4, giving length 4.
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

bool keywordMatches(std::string_view keyword, std::string_view token)
{
    const auto lower = [](char c) { return std::islower(static_cast<unsigned char>(c)); };
    // The short form ends at the first lower-case letter: VOLTage gives length 4, so VOLT and
    // VOLTAGE match but VOLTA does not. A keyword wholly in capitals, such as DC, has one form
    // only.
    const size_t shortLength = std::find_if(keyword.begin(), keyword.end(), lower) - keyword.begin();
    return equalsIgnoringCase(token, keyword) || equalsIgnoringCase(token, keyword.substr(0, shortLength));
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
        // A colon imagined past the end closes the last keyword like any other.
        const char c = i < pattern.size() ? pattern[i] : ':';
        if (c == '[' || c == ']' || c == ':') {
            // The keyword is stored before the bracket changes the flag: DC in "[:DC]" is still
            // optional when ']' ends it. Adjacent marks such as ":]" yield no empty node.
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

std::vector<std::string_view> splitOutsideQuotes(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    char quote = 0;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The separator imagined past the end closes the last piece, even inside an unclosed
        // parenthesis. Empty pieces are kept: "a,,b" gives three, and empty text gives one.
        const char c = i < text.size() ? text[i] : separator;
        if (quote) {
            if (c == quote)
                quote = 0; // a doubled quote closes and opens again
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // A stray ')' must not take the depth below zero, or later separators would no longer
            // split.
            depth = std::max(0, depth - 1);
        } else if (c == separator && (depth == 0 || i == text.size())) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (quote && start < text.size())
        pieces.push_back(text.substr(start)); // an unterminated string runs to the end
    return pieces;
}

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.9E", value);
    return text;
}

} // namespace veldrv::dmm
