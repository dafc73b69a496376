#include "Mirror.h"

#include "Assets.h"
#include "DurableFile.h"
#include "HistoryFiles.h"
#include "HistoryFolders.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace records {
namespace {

// In the history root while events are kept there for the store.
std::filesystem::path uploadNote()
{
    return autocal::historyRoot() / "records-upload";
}

// A database driver's message may run over several lines; the user gets one.
std::string oneLine(const std::string &text)
{
    std::string line;
    for (const char c : text) {
        const bool space = c == '\n' || c == '\t' || c == ' ';
        if (!space)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}

class Mirror {
public:
    explicit Mirror(Tell tell) : m_tell(std::move(tell)) {}

    void changed(const autocal::HistoryEntry &changed)
    {
        const std::lock_guard lock(m_mutex);
        std::optional<autocal::HistoryEntry> entry;
        try {
            entry = autocal::entryFromFolder(changed.folder); // its state now
        } catch (const std::runtime_error &) {
        }
        if (!entry || !entry->card || m_kept.count(notedName(*entry)))
            return;
        try {
            // A store opened for each step: the engine's thread and the window's both write,
            // and a database restarted between two steps is reached again.
            const auto store = Store::open(configuredLocation());
            // Older events first, so the store numbers a card's events in their order.
            if (!m_imported || autocal::entryStatus(uploadNote()))
                upload(*store, notedName(*entry));
            syncEvent(*store, *entry);
        } catch (const NewerSchemaError &error) {
            keep(*entry, error.what() + std::string(". The event is kept in ") + entry->folder.string() +
                             " and will be uploaded by a program that knows that schema");
        } catch (const std::exception &error) {
            keep(*entry, error.what() + std::string("; the event is kept in ") + entry->folder.string() +
                             " and will be uploaded when the store is back");
        }
    }

    std::optional<autocal::EventSeal> seal(const autocal::HistoryEntry &entry)
    {
        const std::lock_guard lock(m_mutex);
        if (!entry.card || m_kept.count(notedName(entry)))
            return std::nullopt;
        try {
            const auto store = Store::open(configuredLocation());
            const auto noted = store->notedFolders(notedName(entry));
            if (noted.empty())
                return std::nullopt;
            return eventSeal(*store, noted.begin()->second.event);
        } catch (const std::exception &) {
            // The record's own step meets the store next and says what is wrong with it.
            return std::nullopt;
        }
    }

    void uploadKept()
    {
        if (!autocal::entryStatus(uploadNote()))
            return;
        const std::lock_guard lock(m_mutex);
        try {
            const auto store = Store::open(configuredLocation());
            upload(*store, {});
        } catch (const std::exception &) {
            // Still unreachable: the events stay noted for the next program.
        }
    }

private:
    // Imports what the history holds that the store lacks; the note goes once nothing waits
    // but the event being copied now.
    void upload(Store &store, const std::string &current)
    {
        const ImportReport report = importHistory(store);
        m_imported = true;
        if (const int uploaded = report.events + report.completed)
            m_tell(std::to_string(uploaded) + (uploaded == 1 ? " event" : " events") + " kept in " +
                   autocal::historyRoot().string() + " uploaded to the records store " + displayText(store.location()));
        const bool othersWait =
            std::any_of(report.waiting.begin(), report.waiting.end(), [&](const std::string &name) { return name != current; });
        if (!othersWait && autocal::entryStatus(uploadNote()))
            autocal::removeFileDurably(uploadNote());
    }

    void keep(const autocal::HistoryEntry &entry, const std::string &line)
    {
        m_kept.insert(notedName(entry));
        try {
            autocal::writeFileDurably(uploadNote(), "");
        } catch (const std::exception &) {
            // Without the note the event is still uploaded by the next run's import.
        }
        m_tell(oneLine(line));
    }

    std::mutex m_mutex;
    Tell m_tell;
    bool m_imported = false;          // the history imported once by this process
    std::set<std::string> m_kept;     // events left to their folders for the rest of this process
};

} // namespace

void mirrorHistory(Tell tell)
{
    static Mirror *mirror = nullptr; // lives as long as the process: the hook may run at exit
    if (!mirror)
        mirror = new Mirror(std::move(tell));
    autocal::setHistoryHook({[](const autocal::HistoryEntry &entry) { mirror->changed(entry); },
                             [](const autocal::HistoryEntry &entry) { return mirror->seal(entry); }});
    mirror->uploadKept();
}

} // namespace records
