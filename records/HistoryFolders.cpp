#include "HistoryFolders.h"

#include "CardLookup.h"
#include "DurableFile.h"
#include "HexText.h"
#include "HistoryFiles.h"
#include "Stations.h"

#include <algorithm>
#include <set>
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

constexpr size_t MarkLimit = 4096;

// The steps an event folder holds so far.
std::set<Step> stepsOf(const autocal::HistoryEntry &entry)
{
    std::set<Step> steps{Step::Begin};
    if (autocal::hasAsLeft(entry))
        steps.insert(Step::AsLeft);
    if (entry.state == autocal::EntryState::Closed || entry.state == autocal::EntryState::RecordMissing)
        steps.insert(Step::Settle);
    if (autocal::entryStatus(entry.folder / "record.json"))
        steps.insert(Step::Record);
    return steps;
}

// The rows an event folder stands for, in the order a run appends them. Live: the steps
// happen now, and are timed by the store; else they all take the event's time.
std::vector<Row> rowsOf(const autocal::HistoryEntry &entry, bool live)
{
    const std::set<Step> steps = stepsOf(entry);
    const std::string later = live ? std::string() : entry.timeUtc;
    std::vector<Row> rows;
    Row begin;
    begin.step = Step::Begin;
    begin.kind = autocal::kindText(entry.kind);
    begin.timeUtc = entry.timeUtc;
    begin.writer = fileIfThere(entry.folder / "in-progress", MarkLimit);
    begin.asFound = blockBytes(autocal::readAsFound(entry));
    rows.push_back(begin);
    if (const auto asLeft = autocal::readAsLeft(entry)) {
        Row row;
        row.step = Step::AsLeft;
        row.timeUtc = later;
        row.asLeft = blockBytes(*asLeft);
        rows.push_back(row);
    }
    if (steps.count(Step::Settle)) {
        Row row;
        row.step = Step::Settle;
        row.timeUtc = later;
        rows.push_back(row);
    }
    if (auto record = fileIfThere(entry.folder / "record.json", RecordLimit)) {
        Row row;
        row.step = Step::Record;
        row.timeUtc = later;
        row.recordJson = std::move(record);
        row.certificate = fileIfThere(entry.folder / "certificate.pdf", CertificateLimit);
        rows.push_back(row);
    }
    return rows;
}

// The card as the store keeps it: its model and PCI slot from the driver while the same card
// is at its base in this machine; only its key otherwise (an event imported after the card
// went).
CardInfo cardInfoOf(const CardKey &key)
{
    CardInfo info{key, {}, {}, {}};
    if (key.station != thisStation())
        return info;
    if (const auto found = cardmodel::cardAt(key.ioBase);
        found && found->key.deviceId == key.deviceId && found->key.cardBase == key.ioBase) {
        info.model = found->model;
        info.pciSlot = found->pciSlot;
    }
    return info;
}

// Appends what the store lacks of the event; whether it appended anything.
bool appendMissing(Store &store, const autocal::HistoryEntry &entry, std::optional<NotedFolder> noted, bool live)
{
    const std::string station = thisStation();
    const std::string name = notedName(entry);
    std::vector<Row> rows = rowsOf(entry, live);
    if (!noted) {
        if (store.append(cardInfoOf({station, entry.card->deviceId, entry.card->cardBase}), rows, 0, name))
            return true;
        // Another program of this station noted it meanwhile.
        const auto found = store.notedFolders(name);
        if (found.empty())
            return false;
        noted = found.begin()->second;
    }
    std::erase_if(rows, [&](const Row &row) { return noted->steps.count(row.step) > 0; });
    if (rows.empty())
        return false;
    store.append(cardInfoOf(noted->event.card), rows, noted->event.number);
    return true;
}

void writeFile(const fs::path &path, const std::string &data)
{
    autocal::writeFileDurably(path, data);
}

} // namespace

ImportReport importHistory(Store &store)
{
    ImportReport report;
    adoptNamedFolders(store.connection());
    const auto noted = store.notedFolders();
    for (const auto &card : autocal::historyCards()) {
        auto listing = autocal::readHistory(card);
        report.leftOut.insert(report.leftOut.end(), listing.leftOut.begin(), listing.leftOut.end());
        std::reverse(listing.entries.begin(), listing.entries.end());
        for (const auto &entry : listing.entries) {
            const std::string name = notedName(entry);
            const auto found = noted.find(name);
            if (entry.state == autocal::EntryState::Running) {
                // Its program copies it as it goes; one that could not, uploads it later.
                if (found == noted.end())
                    report.waiting.push_back(name);
                continue;
            }
            const std::set<Step> steps = stepsOf(entry);
            if (found != noted.end() &&
                std::includes(found->second.steps.begin(), found->second.steps.end(), steps.begin(), steps.end()))
                continue;
            try {
                if (appendMissing(store, entry, found == noted.end() ? std::nullopt : std::optional(found->second), false))
                    ++(found == noted.end() ? report.events : report.completed);
            } catch (const StoreError &) {
                throw;
            } catch (const std::runtime_error &error) {
                report.leftOut.push_back(error.what() + std::string("; not imported"));
            }
        }
    }
    return report;
}

bool syncEvent(Store &store, const autocal::HistoryEntry &entry)
{
    const auto noted = store.notedFolders(notedName(entry));
    return appendMissing(store, entry, noted.empty() ? std::nullopt : std::optional(noted.begin()->second), true);
}

std::string notedName(const autocal::HistoryEntry &entry)
{
    return entry.folder.parent_path().filename().string() + "/" + entry.folder.filename().string();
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
