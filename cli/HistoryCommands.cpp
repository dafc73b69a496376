// calib-cli history, restore and report: a card's calibration history from a terminal.
#include "HistoryCommands.h"

#include "BlockChanges.h"
#include "CalImageFile.h"
#include "Certificate.h"
#include "CommandSupport.h"
#include "HexText.h"
#include "HistoryUsage.h"
#include "Ranges.h"
#include "Record.h"
#include "RegisterAccess.h"
#include "Restore.h"
#include "ResultReport.h"

#include <QString>

#include <filesystem>
#include <iomanip>
#include <ostream>

namespace cli {


namespace {

namespace fs = std::filesystem;

// The range and verdict of an event with a record; a record that cannot be read is shown, not fatal.
std::pair<std::string, std::string> recordSummary(const autocal::HistoryEntry &entry)
{
    const autocal::EntrySummary summary = autocal::summarizeEntry(entry);
    if (!summary.problem.empty())
        return {"?", summary.problem};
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

} // namespace

int historyCommand(const std::vector<std::string> &args, Context &context)
{
    std::ostream &out = context.out;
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

int restoreCommand(const std::vector<std::string> &args, Context &context)
{
    std::ostream &out = context.out;
    return runCommand({"restore", usage::restore, {}, {"--last", "--yes"}}, args, context, [&](const Arguments &arguments) {
        const bool last = arguments.flag("--last");
        if (last)
            expectPositional(arguments, 1, 1, "BASE");
        else
            expectPositional(arguments, 2, 2, arguments.positional.empty() ? "BASE and FILE, FOLDER or --last"
                                                                            : "FILE, FOLDER or --last");
        const cardmodel::FoundCard card = requireCard(arguments.positional[0]);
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

        out << "Restoring " << describeSource(source, last) << " onto the card at " << cardmodel::hexText(card.key.cardBase)
            << ".\n";
        switch (confirmChanges(current, source.block, "restored", "restore", arguments.flag("--yes"), context)) {
        case WriteAnswer::NothingToWrite: return 0;
        case WriteAnswer::No: return 1;
        case WriteAnswer::Yes: break;
        }
        const autocal::HistoryEntry backup = autocal::restoreBlock(access, card.key, source.block);
        out << "Restored; the block the card held before is kept in " << backup.folder.string() << ".\n";
        return 0;
    });
}

int reportCommand(const std::vector<std::string> &args, Context &context)
{
    std::ostream &out = context.out;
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
