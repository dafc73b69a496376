// calib-cli history, restore and report: a card's calibration history from a terminal.
#include "HistoryCommands.h"

#include "CalImageFile.h"
#include "Certificate.h"
#include "CommandSupport.h"
#include "HexText.h"
#include "HistoryUsage.h"
#include "Ranges.h"
#include "Record.h"
#include "RegisterAccess.h"
#include "Restore.h"
#include "RestorePlan.h"
#include "ResultReport.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iomanip>
#include <iostream>

#include <unistd.h>

namespace cli {


namespace {

namespace fs = std::filesystem;

// The range and verdict of an event with a record; a damaged record is shown, not fatal.
std::pair<std::string, std::string> recordSummary(const autocal::HistoryEntry &entry)
{
    const autocal::EntrySummary summary = autocal::summarizeEntry(entry);
    if (summary.unreadable)
        return {"?", "unreadable"};
    return {summary.range ? cardmodel::rangeText(*summary.range) : "-",
            summary.verdict ? verdictText(*summary.verdict) : "-"};
}

// The block FILE or FOLDER names.
autocal::RestoreSource namedSource(const std::string &name)
{
    if (fs::is_directory(name)) {
        const auto entry = autocal::entryFromFolder(name);
        if (!entry)
            throw Failure(name + " is not a folder of a calibration history");
        return autocal::entryBlock(*entry);
    }
    try {
        autocal::RestoreSource source;
        source.entry.folder = name;
        source.block = LoadCalImage(QString::fromStdString(name));
        return source;
    } catch (const std::runtime_error &error) {
        throw Failure(error.what());
    }
}

std::string describeSource(const autocal::RestoreSource &source, bool last)
{
    if (source.entry.timeUtc.empty())
        return source.entry.folder.string();
    return std::string(source.asLeft ? "the block left by" : "the block found by") + " the " +
           autocal::kindText(source.entry.kind) + " event of " + source.entry.timeUtc +
           (last ? " (the newest change)" : "") + " in " + source.entry.folder.string();
}

bool confirmed(std::istream &in, std::ostream &out)
{
    out << "Write these changes to the card? [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(in, answer))
        return false;
    answer.erase(std::remove_if(answer.begin(), answer.end(), [](unsigned char c) { return std::isspace(c); }),
                 answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
    return answer == "y" || answer == "yes";
}

Context contextOf(std::istream &in, std::ostream &out, std::ostream &err)
{
    return Context{in, out, err};
}

} // namespace

int historyCommand(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    Context context = contextOf(std::cin, out, err);
    return runCommand({"history", usage::history, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 1, "BASE");
        const cardmodel::FoundCard card = requireCard(arguments.positional[0]);
        const auto entries = autocal::listEntries(card.key);
        if (entries.empty()) {
            out << "No calibration history for the card at " << cardmodel::hexText(card.key.cardBase) << " (kept in "
                << autocal::cardHistoryFolder(card.key).string() << ").\n";
            return 0;
        }
        auto row = [&](const std::string &date, const std::string &kind, const std::string &range,
                       const std::string &verdict, const std::string &folder) {
            out << std::left << std::setw(20) << date << "  " << std::setw(7) << kind << "  " << std::setw(7) << range
                << "  " << std::setw(10) << verdict << "  " << folder << '\n';
        };
        row("DATE (UTC)", "KIND", "RANGE", "VERDICT", "FOLDER");
        for (const auto &entry : entries) {
            const auto [range, verdict] = recordSummary(entry);
            row(entry.timeUtc, autocal::kindText(entry.kind), range, verdict, entry.folder.string());
        }
        return 0;
    });
}

int restoreCommand(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err)
{
    return restoreCommand(args, in, &in == &std::cin && ::isatty(STDIN_FILENO) == 1, out, err);
}

int restoreCommand(const std::vector<std::string> &args, std::istream &in, bool interactive, std::ostream &out,
                   std::ostream &err)
{
    Context context = contextOf(in, out, err);
    return runCommand({"restore", usage::restore, {}, {"--last", "--yes"}}, args, context, [&](const Arguments &arguments) {
        const bool last = arguments.flag("--last");
        if (last)
            expectPositional(arguments, 1, 1, "BASE");
        else
            expectPositional(arguments, 2, 2, arguments.positional.empty() ? "BASE and FILE, FOLDER or --last"
                                                                            : "FILE, FOLDER or --last");
        const cardmodel::FoundCard card = requireCard(arguments.positional[0]);
        // Held from the first look at the card, so the changes shown are the changes written.
        const cardmodel::CardLock lock = lockCard(card, "restore", context);
        autocal::RegisterAccess access(CalRegisters{card.key.cardBase, card.calBase});
        const CalImage current = access.readBlock();

        autocal::RestoreSource source;
        if (last) {
            const auto found = autocal::lastChange(card.key, current);
            if (!found)
                throw Failure("nothing to undo: no event in the history of the card at " + cardmodel::hexText(card.key.cardBase) +
                              " found a block other than the one it holds now");
            source = *found;
        } else {
            source = namedSource(arguments.positional[1]);
        }

        const auto differences = autocal::blockDifferences(current, source.block);
        out << "Restoring " << describeSource(source, last) << " onto the card at " << cardmodel::hexText(card.key.cardBase)
            << ".\n";
        if (differences.empty()) {
            out << "The card holds this block already; nothing to write.\n";
            return 0;
        }
        out << differences.size() << (differences.size() == 1 ? " change" : " changes") << " (now -> restored):\n";
        for (const auto &difference : differences)
            out << "  " << autocal::differenceText(difference) << '\n';

        if (!arguments.flag("--yes")) {
            if (!interactive)
                throw UsageError("no terminal to confirm on; nothing written (add --yes to restore without asking)");
            if (!confirmed(in, out)) {
                out << "Nothing written.\n";
                return 1;
            }
        }
        const autocal::HistoryEntry backup = autocal::restoreBlock(access, card.key, source.block);
        out << "Restored; the block the card held before is kept in " << backup.folder.string() << ".\n";
        return 0;
    });
}

int reportCommand(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    Context context = contextOf(std::cin, out, err);
    return runCommand({"report", usage::report, {"-o"}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 1, "RECORD");
        fs::path record = arguments.positional[0];
        if (fs::is_directory(record))
            record /= "record.json";
        const fs::path pdf = arguments.option("-o").value_or((record.parent_path() / "certificate.pdf").string());
        autocal::writeCertificate(pdf, autocal::readRecord(record));
        out << "Wrote " << pdf.string() << ".\n";
        return 0;
    });
}

} // namespace cli
