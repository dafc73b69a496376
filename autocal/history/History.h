// The calibration history of each card: $XDG_DATA_HOME/kordel-cards/history (default
// ~/.local/share/...), a folder per card named DEVID-BASE ("48F0-E800"), in it a folder per
// event named by its sequence number in the card's history, its UTC time and its kind
// ("000012-20261216T070102Z-auto"). The sequence gives the order, whatever the clock did;
// events kept before there was one ("20261216T070102Z-auto", "-2" ... when two fell in one
// second) come before every numbered one, in the order of their times.
//   in-progress    while the event may still write the card: the process that does (a mark
//                  left by a process that is gone is an interrupted event)
//   as-found.bin   the calibration block before anything was written (always)
//   as-left.bin    the block the event left, when it wrote one
//   record.json    automatic runs and verifications: what was measured and decided
//   certificate.pdf automatic runs and verifications
#pragma once

#include "CalRegisters.h"
#include "CardLookup.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace autocal {

using cardmodel::CardKey;

enum class EntryKind {
    Auto,    // automatic calibration
    Verify,  // as-found measurement only
    Load,    // an image file loaded onto the card
    Restore, // an earlier block brought back
};

enum class EntryState {
    Closed,        // the block is final and the record, when the kind has one, is kept
    Running,       // a process that is still running writes the card
    Interrupted,   // the process that wrote the card is gone before the block was final
    RecordMissing, // the block is final, but the run's record could not be written
};

struct HistoryEntry {
    std::filesystem::path folder;
    EntryKind kind = EntryKind::Auto;
    std::string timeUtc; // ISO 8601 from the folder name, "2026-12-16T07:01:02Z"
    long sequence = 0;   // in the card's history; 0 for an event kept before there was one
    std::optional<CardKey> card; // the card whose history holds it, from its card folder's name
    EntryState state = EntryState::Closed;
    std::string otherOwner; // the user who made the event when it was not this user
    bool trusted = true;    // this user's own or root's: a block to restore from
};

// A card's events, newest first, and one line for each thing in its history that was left
// out (a link, a folder others can write, a block that is not a plain file).
struct HistoryListing {
    std::vector<HistoryEntry> entries;
    std::vector<std::string> leftOut;
};

// "auto", "verify", "load", "restore": the kind as folder names and listings show it.
std::string kindText(EntryKind kind);

// $XDG_DATA_HOME/kordel-cards/history, or ~/.local/share/kordel-cards/history.
std::filesystem::path historyRoot();
std::filesystem::path cardHistoryFolder(const CardKey &card);

// Creates the event's folder with the next sequence number of the card's history, marks it in
// progress by this process and keeps asFound in it, each flushed to disk before it returns,
// so that no write to the card precedes its backup. Throws std::runtime_error naming the path,
// also when the history's folders are unsafe (HistoryFiles.h).
HistoryEntry beginEntry(const CardKey &card, EntryKind kind, const CalImage &asFound,
                        std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
// Keeps the block the event left beside the as-found one.
void keepAsLeft(const HistoryEntry &entry, const CalImage &asLeft);
// The block on the card is final (as left or put back): removes the in-progress mark.
// Throws std::runtime_error naming the mark.
void settleEntry(const HistoryEntry &entry);

// What the records store holds of a settled event, for its certificate.
struct EventSeal {
    std::string event;       // the event as the store names it, with its station: "bench-1/E800:12"
    std::string settleHash;  // SHA-256 of the event's settle row, chained to the card's rows before it
    std::string dueIfPassed; // the event's start date plus its card's calibration interval: "2027-12-16"
    bool operator==(const EventSeal &) const = default;
};

// Watches the history, e.g. to copy it into the records store; the folder stays the journal
// whatever the hook does, so neither function may throw. One hook per process, set before any
// event begins; an empty one removes it.
struct HistoryHook {
    // Called with an event each time one of its steps is on disk (begun, block as left kept,
    // settled, record written).
    std::function<void(const HistoryEntry &entry)> changed;
    // What the store holds of the event; nothing when it has no settle row of it or could not
    // be reached.
    std::function<std::optional<EventSeal>(const HistoryEntry &entry)> seal;
};
void setHistoryHook(HistoryHook hook);
// Tells the hook of a step written outside this file (the run's record).
void historyChanged(const HistoryEntry &entry);
// The hook's seal of the event; nothing without a hook.
std::optional<EventSeal> eventSeal(const HistoryEntry &entry);

// The cards with a folder in the history root, in the order of their folder names. Throws
// std::runtime_error when the history root is unsafe.
std::vector<CardKey> historyCards();

// The card's events, newest first; folders that are not events are skipped. Throws
// std::runtime_error when the history root or the card's folder is unsafe.
HistoryListing readHistory(const CardKey &card);
// readHistory's events alone.
std::vector<HistoryEntry> listEntries(const CardKey &card);
// The event a folder holds, read from its name; nothing when the name is not an event's.
// Throws std::runtime_error when the folder is a link or another user could change it.
std::optional<HistoryEntry> entryFromFolder(const std::filesystem::path &folder);
CalImage readAsFound(const HistoryEntry &entry);
std::optional<CalImage> readAsLeft(const HistoryEntry &entry);
// Whether the event kept the block it left.
bool hasAsLeft(const HistoryEntry &entry);

} // namespace autocal
