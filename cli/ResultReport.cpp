#include "ResultReport.h"

#include "HexText.h"
#include "Ranges.h"
#include "TrimSearch.h"

#include <cstdio>
#include <ostream>

namespace cli {

std::string verdictText(autocal::Verdict verdict)
{
    switch (verdict) {
    case autocal::Verdict::Pass: return "pass";
    case autocal::Verdict::Fail: return "fail";
    case autocal::Verdict::Indeterminate: return "indeterminate";
    case autocal::Verdict::NotRun: break;
    }
    return "not run";
}

namespace {

using autocal::Verdict;

std::string error(const std::optional<double> &value, int range)
{
    return value ? autocal::formatValue(*value, range) : "-";
}

std::string trim(const std::optional<int> &value)
{
    return value ? std::to_string(*value) : "-";
}

std::string column(const std::string &text, int width)
{
    return std::string(text.size() < size_t(width) ? size_t(width) - text.size() : 0, ' ') + text;
}

void printChannels(const autocal::RunResult &result, std::ostream &out)
{
    const int range = result.spec.range;
    out << '\n';
    constexpr int Wide = 14;
    out << "Channel" << column("As found min", Wide) << column("As found full", Wide) << column("Trim min", 10)
        << column("Trim full", 10) << column("As left min", Wide) << column("As left full", Wide) << "  Verdict\n";
    for (const autocal::ChannelResult &row : result.channels) {
        out << column(std::to_string(row.channel), 7) << column(error(row.minScale.asFoundError, range), Wide)
            << column(error(row.fullScale.asFoundError, range), Wide) << column(trim(row.minScale.trim), 10)
            << column(trim(row.fullScale.trim), 10) << column(error(row.minScale.asLeftError, range), Wide)
            << column(error(row.fullScale.asLeftError, range), Wide) << "  " << verdictText(row.verdict) << '\n';
    }
    bool first = true;
    for (const autocal::ChannelResult &row : result.channels) {
        if (row.diagnosis.empty())
            continue;
        out << (first ? "\n" : "") << row.diagnosis << '\n';
        first = false;
    }
}

} // namespace

void printResultTable(const autocal::RunResult &result, const std::string &cardModel, std::ostream &out,
                      const std::string &recordProblem)
{
    const int range = result.spec.range;
    // A run that stopped before its first reading has no table and no tolerance to show.
    const bool measured = !result.readings.empty();
    out << (result.spec.verifyOnly ? "Verification of " : "Calibration of ") << cardModel << " at "
        << cardmodel::hexText(result.spec.cardBase) << ", range " << cardmodel::rangeText(range);
    if (measured)
        out << ", tolerance +/-" << autocal::formatValue(result.limit.value, range);
    out << "\nMeter: "
        << (result.meterIdentity.empty() ? result.meterResource
                                          : result.meterIdentity + " (" + result.meterResource + ")")
        << '\n';
    if (measured)
        printChannels(result, out);
    out << '\n';
    const std::string within = "every channel within +/-" + autocal::formatValue(result.limit.value, range);
    if (!recordProblem.empty()) {
        // The exit status says failed, so the line must not begin with PASS.
        if (result.verdict == Verdict::Pass)
            out << "RECORD NOT WRITTEN: " << within << (result.spec.verifyOnly ? "" : " and the new trims are stored")
                << ", but " << recordProblem;
        else
            out << "FAIL: " << result.failure << "; and the record was not written: " << recordProblem;
        out << ". The whole record follows as JSON.\n";
    } else if (result.verdict == Verdict::Pass) {
        out << "PASS: " << within << (result.spec.verifyOnly ? "." : "; the new trims are stored.") << '\n';
    } else {
        out << (result.verdict == Verdict::NotRun ? "NOT RUN: " : "FAIL: ") << result.failure << ".\n";
    }
    if (result.history)
        out << "History: " << result.history->folder.string() << '\n';
}

} // namespace cli
