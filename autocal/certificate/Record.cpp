/*
 * Carries a history event to its files and back. Writing settles the traceability and the store's
 * seal first, then makes record.json's text, and the certificate last, from that same text's hash.
 * Reading parses the text, hashes it as read and adds the blocks beside it. Summaries go through
 * the same reading and turn its exceptions into words for a listing.
 */
#include "Record.h"

#include "Certificate.h"
#include "DurableFile.h"
#include "HistoryFiles.h"
#include "LoginName.h"
#include "RecordSeal.h"

#include <QCryptographicHash>

#include <stdexcept>

namespace autocal {
namespace {

// Far beyond the record of a run on every channel of the largest card.
constexpr size_t RecordLimit = 16 * 1024 * 1024;

} // namespace

std::string certificateNumber(const HistoryEntry &entry)
{
    if (!entry.card)
        return {};
    std::string event = entry.folder.filename().string();
    // "000012-20261216T070102Z-auto" or, before sequence numbers, "20261216T070102Z-auto-2".
    const std::string kind = "-" + kindText(entry.kind);
    // Only the kind is cut out, so a repeat's suffix stays: "20261216T070102Z-auto-2" gives
    // "20261216T070102Z-2".
    if (const size_t at = event.find(kind); at != std::string::npos)
        event.erase(at, kind.size());
    return entry.folder.parent_path().filename().string() + "-" + event;
}

std::string recordTextHash(const std::string &recordJsonText)
{
    return QCryptographicHash::hash(QByteArrayView(recordJsonText.data(), static_cast<qsizetype>(recordJsonText.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

RecordInfo writeRecord(const HistoryEntry &entry, const RunResult &result, RecordInfo info)
{
    if (result.asLeft)
        keepAsLeft(entry, *result.asLeft);
    // The event has settled: its settle row is in the store when the store could be reached.
    info.traceability = assessTraceability(result);
    info.operatorLogin = loginName();
    // Needs the traceability set above, and must itself come before recordJson, which writes the
    // seal into the text.
    info.store = storeSeal(eventSeal(entry), renewsDue(result.verdict, *info.traceability));
    const std::string text = recordJson(result, info);
    writeFileDurably(entry.folder / "record.json", text);
    writeCertificate(entry.folder / "certificate.pdf", Record{result, info, recordTextHash(text)});
    historyChanged(entry);
    return info;
}

Record readRecord(const std::filesystem::path &recordFile)
{
    const std::string text = readHistoryFile(recordFile, RecordLimit);
    Record record;
    try {
        record = parseRecordJson(text);
    } catch (const NewerRecordError &error) {
        // NewerRecordError derives from std::runtime_error, so its handler stands first and throws
        // the same type again; summarizeEntry relies on the difference.
        throw NewerRecordError(recordFile.string() + ": " + error.what());
    } catch (const std::runtime_error &error) {
        throw std::runtime_error(recordFile.string() + ": " + error.what());
    }
    // Hashes the text as read, since writing the parsed record out again could give other text and
    // so another hash.
    record.textHash = recordTextHash(text);
    // The blocks beside a record in the history belong to it.
    if (const auto entry = entryFromFolder(recordFile.parent_path())) {
        record.result.asFound = readAsFound(*entry);
        record.result.asLeft = readAsLeft(*entry);
        if (record.info.certificateNumber.empty())
            record.info.certificateNumber = certificateNumber(*entry);
    }
    return record;
}

EntrySummary summarizeEntry(const HistoryEntry &entry)
{
    const auto file = entry.folder / "record.json";
    // An event without a record is no error: all fields stay empty, the problem too.
    if (!entryStatus(file))
        return {};
    try {
        const Record record = readRecord(file);
        const Traceability traceability = traceabilityOf(record);
        // Any verdict but a pass counts as renewing here, which leaves the traceability word empty
        // for it.
        const bool renewing = record.result.verdict != Verdict::Pass || renewsDue(record.result.verdict, traceability);
        return {record.result.spec.range, record.result.verdict, renewing ? std::string() : traceabilityWord(traceability),
                {}};
    } catch (const NewerRecordError &) {
        return {std::nullopt, std::nullopt, {}, "made by a newer program"};
    } catch (const std::exception &) {
        // A damaged record must not hide the rest of the history.
        return {std::nullopt, std::nullopt, {}, "unreadable"};
    }
}

} // namespace autocal
