#include "TestLimit.h"

#include "CalRegisters.h"
#include "PlainDecimal.h"
#include "Ranges.h"
#include "ValueText.h"
#include "Uncertainty.h"

#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace autocal {
namespace {

// The words of the output's full 16-bit scale.
constexpr double WordsInScale = 65536;
// Far beyond any lab's table; a larger file is not one.
constexpr std::streamsize MaxLimitsFile = 1 << 20;

double span(int range)
{
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
    return ends.maximum - ends.minimum;
}

std::string readLimitsFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (errno == ENOENT)
            return {};
        throw LimitError("cannot read the limits file " + file.string() + ": " + std::strerror(errno));
    }
    std::string text(static_cast<size_t>(MaxLimitsFile) + 1, '\0');
    in.read(text.data(), MaxLimitsFile + 1);
    if (in.bad())
        throw LimitError("cannot read the limits file " + file.string());
    if (in.gcount() > MaxLimitsFile)
        throw LimitError("the limits file " + file.string() + " is larger than 1 MiB; it is no table of limits");
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

} // namespace

double defaultLimit(int range)
{
    return span(range) / WordsInScale * TrimIncrement;
}

double parseLimit(const std::string &text, int range)
{
    const std::optional<double> value = plainDecimal(text);
    const std::string unit = cardmodel::rangeUnit(range);
    if (!value || *value <= 0 || *value > span(range)) {
        throw LimitError("the limit " + text + " is not a number of " + unit + " above 0 and up to the span of " +
                         cardmodel::rangeText(range) + " (" + formatValue(span(range), range) + ")");
    }
    return *value;
}

std::vector<LimitEntry> parseLimits(const std::string &text, const std::string &file)
{
    std::vector<LimitEntry> entries;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string where = file + " line " + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        if (fields.empty() || fields[0][0] == '#')
            continue;
        if (fields.size() != 3)
            throw LimitError(where + "\"" + line + "\" is not MODEL RANGE LIMIT, e.g. \"* 4-20mA 0.016\"");
        const std::optional<int> range = cardmodel::parseRange(fields[1]);
        if (!range)
            throw LimitError(where + "no range " + fields[1] + " (0-5V, 0-2.5V, 0-10V, +/-5V, +/-2.5V, +/-10V or 4-20mA)");
        LimitEntry entry{fields[0], *range, 0, number};
        try {
            entry.value = parseLimit(fields[2], *range);
        } catch (const LimitError &error) {
            throw LimitError(where + error.what());
        }
        for (const LimitEntry &other : entries) {
            if (other.model == entry.model && other.range == entry.range)
                throw LimitError(where + entry.model + " " + cardmodel::rangeText(entry.range) +
                                 " is given on line " + std::to_string(other.line) + " already");
        }
        entries.push_back(entry);
    }
    return entries;
}

std::filesystem::path limitsFile()
{
    return std::filesystem::path(
               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString()) /
           "Kordel" / "limits.conf";
}

TestLimit limitFor(const std::string &cardModel, int range, std::optional<double> runLimit,
                   const std::filesystem::path &file)
{
    if (runLimit)
        return {*runLimit, LimitSource::Run, {}};
    const std::vector<LimitEntry> entries = parseLimits(readLimitsFile(file), file.string());
    const auto find = [&](const std::string &model) {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const LimitEntry &entry) { return entry.model == model && entry.range == range; });
    };
    auto entry = find(cardModel);
    if (entry == entries.end())
        entry = find("*");
    if (entry != entries.end())
        return {entry->value, LimitSource::LabFile, file.string()};
    return {defaultLimit(range), LimitSource::Default, {}};
}

std::string limitText(const TestLimit &limit, int range)
{
    std::string source;
    switch (limit.source) {
    case LimitSource::Default: source = "default: one trim step"; break;
    case LimitSource::LabFile: source = "lab file " + limit.origin; break;
    case LimitSource::Run: source = "--limit for this run"; break;
    }
    return "+/-" + smallValueText(limit.value, range) + " (" + source + ")";
}

} // namespace autocal
