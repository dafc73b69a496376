#include "HistoryFolders.h"

#include "DurableFile.h"
#include "HexText.h"
#include "HistoryFiles.h"

#include <algorithm>
#include <cstdio>

namespace records {
namespace {

namespace fs = std::filesystem;

// What a history file may hold: a record is a few hundred kilobytes, a certificate a few
// megabytes.
constexpr size_t RecordLimit = 16u << 20;
constexpr size_t CertificateLimit = 256u << 20;

std::optional<std::string> fileIfThere(const fs::path &path, size_t limit)
{
    if (!autocal::entryStatus(path))
        return std::nullopt;
    return autocal::readHistoryFile(path, limit);
}

std::string blockBytes(const CalImage &block)
{
    return std::string(reinterpret_cast<const char *>(block.data()), block.size());
}

// The rows an event folder stands for, in the order a run appends them.
std::vector<Row> rowsOf(const autocal::HistoryEntry &entry)
{
    std::vector<Row> rows;
    Row begin;
    begin.step = Step::Begin;
    begin.kind = autocal::kindText(entry.kind);
    begin.timeUtc = entry.timeUtc;
    begin.asFound = blockBytes(autocal::readAsFound(entry));
    rows.push_back(begin);
    if (const auto asLeft = autocal::readAsLeft(entry)) {
        Row row;
        row.step = Step::AsLeft;
        row.timeUtc = entry.timeUtc;
        row.asLeft = blockBytes(*asLeft);
        rows.push_back(row);
    }
    if (entry.state != autocal::EntryState::Interrupted) {
        Row row;
        row.step = Step::Settle;
        row.timeUtc = entry.timeUtc;
        rows.push_back(row);
    }
    if (auto record = fileIfThere(entry.folder / "record.json", RecordLimit)) {
        Row row;
        row.step = Step::Record;
        row.timeUtc = entry.timeUtc;
        row.recordJson = std::move(record);
        row.certificate = fileIfThere(entry.folder / "certificate.pdf", CertificateLimit);
        rows.push_back(row);
    }
    return rows;
}

void writeFile(const fs::path &path, const std::string &data)
{
    autocal::writeFileDurably(path, data);
}

} // namespace

ImportReport importHistory(Store &store)
{
    ImportReport report;
    const std::string station = thisStation();
    const auto done = store.importedFolders(station);
    for (const auto &card : autocal::historyCards()) {
        auto listing = autocal::readHistory(card);
        report.leftOut.insert(report.leftOut.end(), listing.leftOut.begin(), listing.leftOut.end());
        std::reverse(listing.entries.begin(), listing.entries.end());
        for (const auto &entry : listing.entries) {
            const std::string name =
                entry.folder.parent_path().filename().string() + "/" + entry.folder.filename().string();
            if (entry.state == autocal::EntryState::Running || done.count(name))
                continue;
            try {
                if (store.append({{station, card.deviceId, card.cardBase}, {}, {}, {}}, rowsOf(entry), 0, name))
                    ++report.events;
            } catch (const StoreError &) {
                throw;
            } catch (const std::runtime_error &error) {
                report.leftOut.push_back(error.what() + std::string("; not imported"));
            }
        }
    }
    return report;
}

std::unique_ptr<Store> openStore(ImportReport &imported)
{
    auto store = Store::open(configuredLocation());
    imported = importHistory(*store);
    return store;
}

std::string eventFolderName(const Event &event)
{
    std::string stamp;
    std::copy_if(event.timeUtc.begin(), event.timeUtc.end(), std::back_inserter(stamp),
                 [](char c) { return c != '-' && c != ':'; });
    char number[24];
    std::snprintf(number, sizeof number, "%06ld", event.number);
    return std::string(number) + "-" + stamp + "-" + event.kind;
}

fs::path exportEvent(const Event &event, const fs::path &folder)
{
    const fs::path target = folder / eventFolderName(event);
    if (!autocal::createPrivateFolder(target))
        throw std::runtime_error("Cannot export to " + target.string() + ": it exists already");
    if (event.state != EventState::Closed && event.state != EventState::RecordMissing)
        writeFile(target / "in-progress", event.writer.value_or(""));
    writeFile(target / "as-found.bin", blockBytes(event.asFound));
    if (event.asLeft)
        writeFile(target / "as-left.bin", blockBytes(*event.asLeft));
    if (event.recordJson)
        writeFile(target / "record.json", *event.recordJson);
    if (event.certificate)
        writeFile(target / "certificate.pdf", *event.certificate);
    return target;
}

} // namespace records
