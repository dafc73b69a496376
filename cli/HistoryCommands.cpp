// calib-cli history, restore and report: a card's calibration history from a terminal.
#include "HistoryCommands.h"

#include "Assets.h"
#include "BlockChanges.h"
#include "CalImageFile.h"
#include "CardFamily.h"
#include "Certificate.h"
#include "CertificateRecords.h"
#include "CommandSupport.h"
#include "HexText.h"
#include "HistoryUsage.h"
#include "Ranges.h"
#include "Record.h"
#include "RecordsCommands.h"
#include "RegisterAccess.h"
#include "Restore.h"
#include "Conformity.h"
#include "ResultReport.h"
#include "Review.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <ostream>

namespace cli {


namespace {

namespace fs = std::filesystem;

// The range and verdict of an event with a record; a damaged record is shown, not fatal. An
// event whose run was cut off, is still going or lost its record says so instead of a verdict.
std::pair<std::string, std::string> recordSummary(const autocal::HistoryEntry &entry)
{
    // Only a Closed entry goes on to have its record read. The other three states answer at once
    // with a fixed phrase and "-" for the range, so their record is not consulted here.
    switch (entry.state) {
    case autocal::EntryState::Interrupted: return {"-", "interrupted"};
    case autocal::EntryState::Running: return {"-", "running"};
    case autocal::EntryState::RecordMissing: return {"-", "record missing"};
    case autocal::EntryState::Closed: break;
    }
    // A problem takes the verdict's place, so that the rest of the list still prints. The "?" is
    // also a signal: historyCommand compares the range with it to leave out the certificate's
    // review, so both must change together.
    const autocal::EntrySummary summary = autocal::summarizeEntry(entry);
    if (!summary.problem.empty())
        return {"?", summary.problem};
    return {summary.range ? cardmodel::rangeText(*summary.range) : "-",
            summary.verdict ? autocal::verdictWord(*summary.verdict) +
                                  (summary.traceability.empty() ? "" : " (" + summary.traceability + ")")
                            : "-"};
}

void tellLeftOut(const std::string &command, const std::vector<std::string> &lines, const Context &context)
{
    for (const std::string &line : lines)
        context.err << context.program << ' ' << command << ": " << line << '\n';
}

// The block FILE or FOLDER names.
autocal::RestoreSource namedSource(const std::string &name)
{
    // A name that does not exist is not a directory either, so it goes on to the file branch and
    // is left to LoadCalImage.
    if (fs::is_directory(name)) {
        const auto entry = autocal::entryFromFolder(name);
        if (!entry)
            throw Failure(name + " is not a folder of a calibration history");
        return autocal::entryBlock(*entry);
    }
    try {
        // A plain file has no event behind it: its name goes into entry.folder and timeUtc stays
        // empty, which is how describeSource knows to print the name alone.
        autocal::RestoreSource source;
        source.entry.folder = name;
        source.block = LoadCalImage(QString::fromStdString(name));
        return source;
    } catch (const std::runtime_error &error) {
        throw Failure(error.what());
    }
}

// "the Vantor-8 at D800 (device 48E8)"
std::string cardText(const cardmodel::CardKey &card)
{
    const std::string model = modelName(card.deviceId).toStdString();
    return "the " + (model.empty() ? std::string("card") : model) + " at " + cardmodel::hexText(card.cardBase) +
           " (device " + cardmodel::hexText(card.deviceId) + ")";
}

// For an event the text is put together from asLeft, the kind, the time and the folder, such as
// "the block left by the load event of TIME in FOLDER". The last flag adds "(the newest change)"
// and has no effect on a source without a time, which returns early.
std::string describeSource(const autocal::RestoreSource &source, bool last)
{
    if (source.entry.timeUtc.empty())
        return source.entry.folder.string();
    return std::string(source.asLeft ? "the block left by" : "the block found by") + " the " +
           autocal::kindText(source.entry.kind) + " event of " + source.entry.timeUtc +
           (last ? " (the newest change)" : "") + " in " + source.entry.folder.string();
}

} // namespace

// Prints the events in the order readHistory returns them; nothing is sorted here. An empty
// history is an ordinary answer with status 0.
int historyCommand(const std::vector<std::string> &args, Context &context)
{
    std::ostream &out = context.out;
    return runCommand({"history", usage::history, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 1, "BASE");
        const cardmodel::FoundCard card = requireCard(arguments.positional[0], context.err);
        const autocal::HistoryListing history = autocal::readHistory(card.key);
        tellLeftOut("history", history.leftOut, context);
        const auto &entries = history.entries;
        if (entries.empty()) {
            out << "No calibration history for the card at " << cardmodel::hexText(card.key.cardBase) << " (kept in "
                << autocal::cardHistoryFolder(card.key).string() << ").\n";
            return 0;
        }
        // The review of the certificates as the store has it; as the folders show it without one.
        std::unique_ptr<records::Store> store;
        // A store that cannot be opened leaves the pointer null and costs one line on standard
        // error. The null goes on to folderReviewText through store.get(), so the list is printed
        // without the store.
        try {
            store = records::Store::open(records::configuredLocation());
        } catch (const std::exception &error) {
            context.err << context.program << " history: the certificates' review as the folders show it: "
                        << error.what() << '\n';
        }
        // setw sets a minimum width for the next item and does not cut: "interrupted" (11
        // characters) gets three blanks to fill 14, while a longer problem text pushes the later
        // columns right. The folder comes last, where nothing after it has to line up.
        auto row = [&](const std::string &date, const std::string &kind, const std::string &range,
                       const std::string &verdict, const std::string &certificate, const std::string &folder) {
            out << std::left << std::setw(20) << date << "  " << std::setw(7) << kind << "  " << std::setw(7) << range
                << "  " << std::setw(14) << verdict << "  " << std::setw(11) << certificate << "  " << folder << '\n';
        };
        row("DATE (UTC)", "KIND", "RANGE", "VERDICT", "CERTIFICATE", "FOLDER");
        for (const auto &entry : entries) {
            const auto [range, verdict] = recordSummary(entry);
            // A record that cannot be read has no certificate to review.
            const bool certified = range != "?" && std::filesystem::exists(entry.folder / "record.json");
            // Events without a verdict, such as interrupted ones, have the range "-" and not "?",
            // so for them the presence of record.json alone decides whether a review is looked up.
            row(entry.timeUtc, autocal::kindText(entry.kind), range, verdict,
                certified ? records::folderReviewText(store.get(), entry) : "-",
                entry.folder.string() + (entry.otherOwner.empty() ? "" : "  (made by user " + entry.otherOwner + ")"));
        }
        return 0;
    });
}

// Picks a block, checks which card it belongs to, shows the changes and then writes. The refusals
// here all come before restoreBlock, so a missing source, another card's event or the answer no
// leaves the card's block as it was.
int restoreCommand(const std::vector<std::string> &args, Context &context)
{
    std::ostream &out = context.out;
    return runCommand({"restore", usage::restore, {}, {"--last", "--yes", "--from-other-card"}}, args, context, [&](const Arguments &arguments) {
        const bool last = arguments.flag("--last");
        if (last)
            expectPositional(arguments, 1, 1, "BASE");
        else
            expectPositional(arguments, 2, 2, arguments.positional.empty() ? "BASE and FILE, FOLDER or --last"
                                                                            : "FILE, FOLDER or --last");
        const cardmodel::FoundCard card = requireCard(arguments.positional[0], context.err);
        // Held from the first look at the card, so the changes shown are the changes written.
        const cardmodel::CardLock lock = lockCard(card, "restore", context);
        autocal::RegisterAccess access(CalRegisters{card.key.cardBase, card.calBase});
        // This one reading serves two comparisons: lastChange looks for an event that found a
        // block other than this one, and confirmChanges shows what differs from it.
        const CalImage current = access.readBlock();

        autocal::RestoreSource source;
        if (last) {
            std::vector<std::string> passedOver;
            const auto found = autocal::lastChange(card.key, current, passedOver);
            // Told before the check below, so the events passed over are named even when nothing
            // is left to undo.
            tellLeftOut("restore", passedOver, context);
            if (!found)
                throw Failure("nothing to undo: no event in the history of the card at " + cardmodel::hexText(card.key.cardBase) +
                              " found a block other than the one it holds now");
            source = *found;
        } else {
            source = namedSource(arguments.positional[1]);
        }

        // A block calibrated for other hardware fits this card only by accident.
        const auto otherCard = autocal::otherCardOf(source, card.key);
        if (otherCard && !arguments.flag("--from-other-card"))
            throw Failure(source.entry.folder.string() + " is an event of " + cardText(*otherCard) +
                          ", not of this card; add --from-other-card to restore it onto the card at " +
                          cardmodel::hexText(card.key.cardBase) + " all the same");

        out << "Restoring " << describeSource(source, last)
            << (otherCard ? " (from the history of " + cardText(*otherCard) + ", another card)" : "")
            << " onto the card at " << cardmodel::hexText(card.key.cardBase) << ".\n";
        // Nothing to write counts as success (0), the answer no as failure (1). Both return before
        // restoreBlock runs.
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

namespace {

// The store's records of the certificate: by its number or, for a record of format 1, which
// does not name it, by its event's folder.
std::vector<records::StoredRecord> storedRecords(records::Store &store, const fs::path &recordFile,
                                                 const autocal::Record &record)
{
    std::vector<records::StoredRecord> stored = records::recordsOfCertificate(store, record.info.certificateNumber);
    // The folder is looked up only when the number found nothing; otherwise nullopt makes the
    // condition false. A folder that is no history entry, or that the store has no record for,
    // leaves the result empty, and requireStoresRecord turns that into a refusal.
    if (const auto entry = stored.empty() ? autocal::entryFromFolder(recordFile.parent_path()) : std::nullopt)
        if (auto found = records::recordOfFolder(store, *entry))
            stored.push_back(std::move(*found));
    return stored;
}

// Renders only a record the store holds as it is: an edited record.json would otherwise give a
// certificate under a genuine number.
void requireStoresRecord(const fs::path &recordFile, const autocal::Record &record, Context &context)
{
    std::vector<records::StoredRecord> stored;
    try {
        stored = storedRecords(*openRecords("report", context), recordFile, record);
    } catch (const records::StoreError &error) {
        throw Failure(std::string(error.what()) + "; the record cannot be compared with the store's, so nothing is rendered");
    }
    const std::string &number = record.info.certificateNumber;
    // Needs its own test: none_of is true for an empty range, so the check below would report a
    // difference where there is no record at all.
    if (stored.empty())
        throw Failure("the records store holds no record of certificate " + number +
                      "; only a record the store holds is rendered again");
    if (std::none_of(stored.begin(), stored.end(), [&](const records::StoredRecord &kept) {
            return autocal::recordTextHash(kept.recordJson) == record.textHash;
        }))
        throw Failure(recordFile.string() + " differs from the records store's record of certificate " + number +
                      "; nothing rendered ('calib-cli export' writes the store's record)");
}

// An issued certificate, which a copy never replaces: certificate.pdf (or the draft kept beside
// an approved one) in a folder with its record.
bool isIssuedCertificate(const fs::path &path)
{
    // Name and surroundings both count: a certificate.pdf in a folder without record.json is not
    // taken for an issued one. A bare "certificate.pdf" has an empty parent path, so record.json
    // is then looked for in the current directory.
    const std::string name = path.filename().string();
    return (name == "certificate.pdf" || name == "certificate-draft.pdf") && fs::exists(path) &&
           fs::exists(path.parent_path() / "record.json");
}

// Where a copy goes without -o: beside its record, named for the day, never over a file there.
fs::path copyPath(const fs::path &folder, const std::string &date)
{
    // Numbers start at the second copy: for a date D the names tried are certificate-copy-D.pdf,
    // certificate-copy-D-2.pdf, certificate-copy-D-3.pdf and so on.
    for (int n = 1;; ++n) {
        const fs::path path = folder / ("certificate-copy-" + date + (n > 1 ? "-" + std::to_string(n) : "") + ".pdf");
        // symlink_status looks at the link itself, so a link whose target is gone counts as taken.
        // Following it would make the name look free and send the copy to the link's target.
        if (!fs::exists(fs::symlink_status(path)))
            return path;
    }
}

} // namespace

// Reads the record, has it compared with the store's and then writes the copy. requireStoresRecord
// throws when no stored text matches, so writeCertificate is reached only with a record whose text
// the store holds.
int reportCommand(const std::vector<std::string> &args, Context &context)
{
    std::ostream &out = context.out;
    return runCommand({"report", usage::report, {"-o"}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 1, "RECORD");
        fs::path recordFile = arguments.positional[0];
        if (fs::is_directory(recordFile))
            recordFile /= "record.json";
        const autocal::Record record = autocal::readRecord(recordFile);
        // Taken once, so that the date in the file's name and the one handed to the certificate
        // agree even when midnight passes in between.
        const std::string today = records::todayUtc();
        const auto option = arguments.option("-o");
        if (option && isIssuedCertificate(*option))
            throw Failure(*option + " is an issued certificate and is never replaced; give another file to -o");
        requireStoresRecord(recordFile, record, context);
        const fs::path pdf = option ? fs::path(*option) : copyPath(recordFile.parent_path(), today);
        autocal::writeCertificate(pdf, record, autocal::CertificateCopy{today});
        out << "Wrote " << pdf.string() << ": a copy of certificate " << record.info.certificateNumber
            << " rendered from the store's record, marked as such on every page.\n";
        return 0;
    });
}

} // namespace cli
