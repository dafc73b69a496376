#include "ResultReport.h"

#include "Conformity.h"
#include "DecisionRule.h"
#include "HexText.h"
#include "Ranges.h"
#include "ScalePoints.h"
#include "Traceability.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace cli {

namespace {

using autocal::Verdict;

std::string column(const std::string &text, int width)
{
    return std::string(text.size() < size_t(width) ? size_t(width) - text.size() : 0, ' ') + text;
}

std::string number(double value, const char *format)
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "-1.234 +/-0.464 pass" in mV (uA on 4-20mA); "-" when not measured.
std::string judged(const std::optional<double> &error, const std::optional<double> &uncertainty,
                   const std::optional<Verdict> &verdict)
{
    if (!error)
        return "-";
    // Rounded first, so that a tiny negative value shows as 0.000, not -0.000.
    std::string text = number(std::round(*error * 1e6) / 1e3 + 0.0, "%.3f");
    if (uncertainty)
        text += " +/-" + number(*uncertainty * 1e3, "%.3f");
    if (verdict)
        text += " " + autocal::verdictWord(*verdict);
    return text;
}

std::string trim(const std::optional<int> &value)
{
    return value ? std::to_string(*value) : "-";
}

// A channel's points in order as the table lists them: "min", the nominal value of each point
// between the ends ("-5 V"), "full".
std::vector<std::pair<std::string, const autocal::StepResult *>> tablePoints(const autocal::ChannelResult &row, int range)
{
    std::vector<std::pair<std::string, const autocal::StepResult *>> points{{"min", &row.minScale}};
    for (const autocal::IntermediatePoint &point : row.intermediate)
        points.emplace_back(autocal::nominalText(point.nominal, range), &point.result);
    points.emplace_back("full", &row.fullScale);
    return points;
}

void printChannels(const autocal::RunResult &result, std::ostream &out)
{
    const int range = result.spec.range;
    const bool current = cardmodel::rangeEnds(range).current;
    out << "\nErrors (reading - target) in " << (current ? "uA" : "mV") << ", each +/- its expanded uncertainty U ("
        << autocal::coverageText(result) << ") and judged against the limit";
    if (result.spec.points > 2)
        out << ", " << autocal::pointsTestedText(range, result.spec.points);
    out << ":\n\n";
    constexpr int Wide = 32;
    // The scale column holds "full" and the nominal value of every point between the ends.
    size_t scaleWidth = 5;
    for (const autocal::ChannelResult &row : result.channels) {
        for (const auto &[name, point] : tablePoints(row, range))
            scaleWidth = std::max(scaleWidth, name.size() + 1);
    }
    out << "Channel  " << "Scale" << std::string(scaleWidth - 5, ' ') << column("As found", Wide) << column("Trim", 7)
        << column(autocal::asLeftHeading(result), Wide) << "  Verdict\n";
    for (const autocal::ChannelResult &row : result.channels) {
        const auto points = tablePoints(row, range);
        for (size_t i = 0; i < points.size(); ++i) {
            const bool first = i == 0;
            const bool end = first || i + 1 == points.size();
            const autocal::StepResult &point = *points[i].second;
            out << column(first ? std::to_string(row.channel) : "", 7) << "  " << points[i].first
                << std::string(scaleWidth - points[i].first.size(), ' ')
                << column(judged(point.asFoundError, point.asFoundUncertainty, point.asFoundVerdict), Wide)
                << column(end ? trim(point.trim) : "", 7)
                << column(judged(point.asLeftError, point.asLeftUncertainty, point.asLeftVerdict), Wide);
            out << (first ? "  " + autocal::verdictWord(row.verdict) : std::string()) << '\n';
        }
    }
    bool first = true;
    for (const autocal::ChannelResult &row : result.channels) {
        if (row.diagnosis.empty())
            continue;
        out << (first ? "\n" : "") << row.diagnosis << '\n';
        first = false;
    }
}

// The limit, where it comes from, the meter's accuracy used and the test uncertainty ratio of
// each judged step.
void printLimit(const autocal::RunResult &result, std::ostream &out)
{
    const int range = result.spec.range;
    out << "Limit: " << autocal::limitText(result.limit, range) << '\n';
    if (result.budgets.empty())
        return;
    out << "Meter accuracy: " << result.budgets.front().accuracy << '\n';
    // The certificate's ratio: the one over the largest U of any point.
    const std::optional<autocal::RangeTur> tur = autocal::turOfRange(result);
    if (!tur)
        return;
    const bool low = tur->ratio < 4;
    out << "Test uncertainty ratio (limit / largest U): " << number(tur->ratio, "%.1f") << " at "
        << autocal::formatValue(tur->target, range) << " (U = " << autocal::smallValueText(tur->uncertainty, range)
        << ")";
    out << (low ? "; below 4:1" : "") << '\n';
}

// A pass that was partial or not traceable leaves the card's due date as it was: say why.
void printNotRenewed(const autocal::RunResult &result, std::ostream &out)
{
    if (const std::string why = autocal::notRenewedReason(result); !why.empty())
        out << "NOT RENEWED: this run was " << why
            << ", so the card's due date stays that of its last full traceable pass.\n";
}

} // namespace

void printResultTable(const autocal::RunResult &result, const std::string &cardModel, std::ostream &out,
                      const std::string &recordProblem)
{
    const int range = result.spec.range;
    // A run that stopped before its first reading has no table and no limit to show.
    const bool measured = !result.readings.empty();
    out << (result.spec.verifyOnly ? "Verification of " : "Calibration of ") << cardModel << " at "
        << cardmodel::hexText(result.spec.cardBase) << ", range " << cardmodel::rangeText(range) << '\n';
    if (measured)
        printLimit(result, out);
    out << "Meter: "
        << (result.meterIdentity.empty() ? result.meterResource
                                          : result.meterIdentity + " (" + result.meterResource + ")")
        << '\n';
    if (measured)
        printChannels(result, out);
    out << '\n';
    const std::string within = "every channel within +/-" + autocal::smallValueText(result.limit.value, range) +
                               " by more than its uncertainty";
    if (!recordProblem.empty()) {
        // The exit status says failed, so the line must not begin with PASS.
        if (result.verdict == Verdict::Pass)
            out << "RECORD NOT WRITTEN: " << within << (result.spec.verifyOnly ? "" : " and the new trims are stored")
                << ", but " << recordProblem;
        else
            out << "FAIL: " << result.failure << "; and the record was not written: " << recordProblem;
        out << ". The whole record follows as JSON.\n";
    } else if (result.verdict == Verdict::Pass && result.failure.empty()) {
        out << "PASS: " << within << (result.spec.verifyOnly ? "." : "; the new trims are stored.") << '\n';
        printNotRenewed(result, out);
    } else if (result.verdict == Verdict::Pass && result.returnedAsFound) {
        // Undone, with the card conforming as found: not a pass of what was asked.
        out << "NOT ADJUSTED: " << result.failure << "; as found " << within << ".\n";
    } else {
        out << (result.verdict == Verdict::Pass ? "FAIL" : autocal::verdictHeadline(result.verdict)) << ": "
            << result.failure << ".\n";
    }
    if (result.history)
        out << "History: " << result.history->folder.string() << '\n';
}

} // namespace cli
