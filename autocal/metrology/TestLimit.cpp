/*
 * Decides which test limit applies to a card model and range, and turns typed limits and the lab's
 * table into numbers. limitFor takes the run's own limit first, then the table's entry for the
 * model, then its "*" entry, then the default. Table lines go through the same parseLimit as a
 * limit typed alone, so both obey the same bounds. Values are held in the range's own unit, V or
 * mA, and converted only when read or shown.
 */
#include "TestLimit.h"

#include "CalRegisters.h"
#include "CardLookup.h"
#include "PlainDecimal.h"
#include "Ranges.h"
#include "ValueText.h"
#include "Uncertainty.h"

#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace autocal {
namespace {

// The words of the output's full 16-bit scale.
constexpr double WordsInScale = 65536;
// A bare number above this share of the range's span needs its unit written out.
constexpr double BareNumberShare = 0.01;
// Far beyond any lab's table; a larger file is not one.
constexpr std::streamsize MaxLimitsFile = 1 << 20;

// The full width between the ends, not the larger end: 20 for +/-10V and 16 for 4-20mA.
double span(int range)
{
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
    return ends.maximum - ends.minimum;
}

// Having no table is normal: the empty text parses to no entries and limitFor falls through to the
// default. Other failures to open are errors, so that a table that exists is not silently passed
// over.
std::string readLimitsFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (errno == ENOENT)
            return {};
        throw LimitError("cannot read the limits file " + file.string() + ": " + std::strerror(errno));
    }
    // One byte more than allowed is asked for, so a file of exactly 1 MiB passes while a longer
    // one shows itself by filling the extra byte.
    std::string text(static_cast<size_t>(MaxLimitsFile) + 1, '\0');
    in.read(text.data(), MaxLimitsFile + 1);
    // Reaching the end early sets the stream's fail bit for every file of acceptable size, so only
    // bad() tells a real read error.
    if (in.bad())
        throw LimitError("cannot read the limits file " + file.string());
    if (in.gcount() > MaxLimitsFile)
        throw LimitError("the limits file " + file.string() + " is larger than 1 MiB; it is no table of limits");
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// Multiples of the range's unit (V or mA) that a limit's unit stands for, or nothing for a unit
// of another quantity. SI prefixes keep their case; the unit's letter may be either.
std::optional<double> unitScale(const std::string &suffix, bool current)
{
    // The micro sign and the Greek letter mu look alike but are different characters, and either
    // may be typed.
    static const std::string Micro = "\u00B5", GreekMu = "\u03BC";
    // The suffix must not be empty, since its last character is read; parseLimit calls this only
    // when there is one.
    std::string prefix = suffix.substr(0, suffix.size() - 1);
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(suffix.back())));
    if (letter != (current ? 'A' : 'V'))
        return std::nullopt;
    // For a current range "A" gives 1000, "mA" 1 and "uA" 0.001; for a voltage range "V" gives 1
    // and "mV" 0.001. A capital M is refused and not read as milli.
    const double base = current ? 1000 : 1; // one A or V in the range's unit
    if (prefix.empty())
        return base;
    if (prefix == "m")
        return base * 1e-3;
    if (prefix == "u" || prefix == Micro || prefix == GreekMu)
        return base * 1e-6;
    return std::nullopt;
}

std::string quantity(bool current)
{
    return current ? "current (A, mA, uA)" : "voltage (V, mV, uV)";
}

std::string example(int range)
{
    return cardmodel::rangeEnds(range).current ? "16uA or 0.016mA" : "4.883mV or 0.005V";
}

// The names a limits file may give a model: the supported cards' models, matched without
// regard to case, and "*" for all.
std::optional<std::string> knownModel(const std::string &typed)
{
    // The result is the family's spelling, not the typed one, so that parseLimits and limitFor can
    // compare models with plain ==.
    if (typed == "*")
        return typed;
    for (const std::string &model : cardmodel::supportedModels()) {
        if (QString::fromStdString(model).compare(QString::fromStdString(typed), Qt::CaseInsensitive) == 0)
            return model;
    }
    return std::nullopt;
}

std::string modelList()
{
    std::string list;
    for (const std::string &model : cardmodel::supportedModels())
        list += model + ", ";
    return list + "or * for every model";
}

} // namespace

// For +/-10V this is 20 / 65536 * 16 = 0.00488 V, for 4-20mA 16 / 65536 * 16 = 0.0039 mA.
double defaultLimit(int range)
{
    return span(range) / WordsInScale * TrimIncrement;
}

// "16uA" on 4-20mA splits into "16" and "uA", and 16 * 0.001 gives 0.016 mA.
double parseLimit(const std::string &text, int range)
{
    const bool current = cardmodel::rangeEnds(range).current;
    const std::string unit = cardmodel::rangeUnit(range);
    // Signs and exponents are not part of the number: "-5mV" and "1e-3V" leave suffixes that
    // unitScale does not know, so both are refused.
    const size_t numberEnd = text.find_first_not_of("0123456789.");
    const std::string number = text.substr(0, numberEnd);
    const std::string suffix = numberEnd == std::string::npos ? std::string() : text.substr(numberEnd);
    const std::optional<double> typed = plainDecimal(number);
    const std::optional<double> scale = suffix.empty() ? std::optional<double>(1) : unitScale(suffix, current);
    if (!typed || !scale) {
        throw LimitError("the limit " + text + " is not a number with a unit of " + quantity(current) +
                         " (e.g. " + example(range) + ")");
    }
    const double value = *typed * *scale;
    // A limit equal to the whole span is still accepted; zero is not, as no reading could be
    // expected to meet it.
    if (value <= 0 || value > span(range)) {
        throw LimitError("the limit " + text + " is not above 0 and up to the span of " + cardmodel::rangeText(range) +
                         " (" + formatValue(span(range), range) + ")");
    }
    // A bare number is in the range's unit; one this large was most likely meant in a smaller
    // unit (4.883 for 4.883 mV), and would let almost any card pass.
    if (suffix.empty() && value > span(range) * BareNumberShare) {
        // On +/-10V the bound is 1 % of 20 V, or 0.2 V: "0.005" is taken as it stands, "4.883"
        // stops here, and "4.883V" passes because the unit is written out. The message offers both
        // ways to write it.
        throw LimitError("the limit " + text + " is " + formatValue(value, range) + ", more than 1 % of the span of " +
                         cardmodel::rangeText(range) + "; if that is meant, write it with its unit (" + text + unit +
                         "), else add the unit meant (e.g. " + text + (current ? "uA" : "mV") + ")");
    }
    return value;
}

std::vector<LimitEntry> parseLimits(const std::string &text, const std::string &file)
{
    std::vector<LimitEntry> entries;
    const std::string ByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would stick to the first word and spoil a model name or hide a
    // leading '#'.
    std::istringstream lines(text.rfind(ByteOrderMark, 0) == 0 ? text.substr(ByteOrderMark.size()) : text);
    std::string line;
    // Blank and comment lines are counted too, so the number in a message is the one an editor
    // shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string where = file + " line " + std::to_string(number) + ": ";
        // Splitting at white space also drops the carriage return of files with Windows line ends.
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        // Only a '#' that starts the line makes a comment; a remark after a limit gets the line
        // refused.
        if (fields.empty() || fields[0][0] == '#')
            continue;
        // "0.016 mA" is one limit written with a blank before its unit.
        if (fields.size() == 4 && fields[3].find_first_of("0123456789") == std::string::npos)
            fields = {fields[0], fields[1], fields[2] + fields[3]};
        if (fields.size() != 3)
            throw LimitError(where + "\"" + line + "\" is not MODEL RANGE LIMIT, e.g. \"* 4-20mA 16uA\"");
        const std::optional<std::string> model = knownModel(fields[0]);
        if (!model)
            throw LimitError(where + "no model " + fields[0] + " (" + modelList() + ")");
        const std::optional<int> range = cardmodel::parseRange(fields[1]);
        if (!range)
            throw LimitError(where + "no range " + fields[1] + " (0-5V, 0-2.5V, 0-10V, +/-5V, +/-2.5V, +/-10V or 4-20mA)");
        LimitEntry entry{*model, *range, 0, number};
        try {
            entry.value = parseLimit(fields[2], *range);
        } catch (const LimitError &error) {
            throw LimitError(where + error.what());
        }
        // Refusing duplicates means the order of lines cannot matter to limitFor. A named model
        // and "*" may both have an entry for the same range.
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
    // Returns before the table is read, so a bad line there cannot stop a run that brings its own
    // limit.
    if (runLimit)
        return {*runLimit, LimitSource::Run, {}};
    // The table is read afresh and checked whole, so a bad line for another model fails this
    // lookup as well.
    const std::vector<LimitEntry> entries = parseLimits(readLimitsFile(file), file.string());
    // The model is compared exactly here, so cardModel has to be spelled as the card family spells
    // it.
    const auto find = [&](const std::string &model) {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const LimitEntry &entry) { return entry.model == model && entry.range == range; });
    };
    // Two separate searches let the named model win even when the "*" line stands above it in the
    // file.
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
    // smallValueText shows thousandths of the range's unit, so 0.0048828 V reads "+/-4.883 mV
    // (default: one trim step)".
    return "+/-" + smallValueText(limit.value, range) + " (" + source + ")";
}

} // namespace autocal
