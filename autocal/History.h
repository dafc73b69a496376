// The calibration history of each card: $XDG_DATA_HOME/kordel-cards/history (default
// ~/.local/share/...), a folder per card named DEVID-BASE ("48F0-E800"), in it a folder per
// event named by its UTC time and kind ("20261216T070102Z-auto"; "-2", "-3" ... appended when
// two fall in one second):
//   as-found.bin   the calibration block before anything was written (always)
//   as-left.bin    the block the event left, when it wrote one
//   record.json    automatic runs and verifications: what was measured and decided
//   certificate.pdf automatic runs and verifications
#pragma once

#include "CalRegisters.h"
#include "CardLookup.h"

#include <chrono>
#include <filesystem>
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

struct HistoryEntry {
    std::filesystem::path folder;
    EntryKind kind = EntryKind::Auto;
    std::string timeUtc; // ISO 8601 from the folder name, "2026-12-16T07:01:02Z"
};

// "auto", "verify", "load", "restore": the kind as folder names and listings show it.
std::string kindText(EntryKind kind);

// $XDG_DATA_HOME/kordel-cards/history, or ~/.local/share/kordel-cards/history.
std::filesystem::path historyRoot();
std::filesystem::path cardHistoryFolder(const CardKey &card);

// Creates the event's folder and keeps asFound in it, flushed to disk before it returns, so
// that no write to the card precedes its backup. Throws std::runtime_error naming the path.
HistoryEntry beginEntry(const CardKey &card, EntryKind kind, const CalImage &asFound,
                        std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
// Keeps the block the event left beside the as-found one.
void keepAsLeft(const HistoryEntry &entry, const CalImage &asLeft);

// The card's events, newest first; folders that are not events are skipped.
std::vector<HistoryEntry> listEntries(const CardKey &card);
// The event a folder holds, read from its name; nothing when the name is not an event's.
std::optional<HistoryEntry> entryFromFolder(const std::filesystem::path &folder);
CalImage readAsFound(const HistoryEntry &entry);
std::optional<CalImage> readAsLeft(const HistoryEntry &entry);

} // namespace autocal
