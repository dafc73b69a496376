// The store and the calibration history's folders (autocal/history/History.h): the folders kept
// before there was a store are imported into it, and any event can be written back out in
// that folder form.
#pragma once

#include "Store.h"

#include <filesystem>
#include <string>
#include <vector>

namespace records {

struct ImportReport {
    int events = 0;                    // imported now
    int completed = 0;                 // in the store in part before, completed now
    std::vector<std::string> waiting;  // still being written and not in the store (notedName)
    std::vector<std::string> leftOut;  // one line for each thing in the history not imported
};

// Imports into store every event of this user's history folders that this station has not
// imported yet, oldest first, each in one transaction with the note that it was, and completes
// those in the store in part (a run that lost its store part way) with the steps their folders
// have since; the folders stay as they are. An event still being written is left to its
// program, or to a later import.
ImportReport importHistory(Store &store);

// Brings the store's copy of one event up to its folder as a run goes: the event with the note
// that its folder is imported when the store lacks it, else the steps it lacks, timed now.
// Returns whether it appended anything.
bool syncEvent(Store &store, const autocal::HistoryEntry &entry);

// The folder as the store notes it imported: "48F0-E800/000012-20261216T070102Z-auto".
std::string notedName(const autocal::HistoryEntry &entry);

// The configured store (configuredLocation), with this user's history imported into it.
std::unique_ptr<Store> openStore(ImportReport &imported);

// The event's folder name in the history's form: "000012-20261216T070102Z-auto".
std::string eventFolderName(const Event &event);

// Writes the event into a new folder of that name inside folder, as the history keeps one:
// as-found.bin, as-left.bin, record.json, certificate.pdf (those it has), and in-progress when
// it never settled. Returns the new folder. Throws std::runtime_error naming what could not
// be written, also when the event's folder exists already.
std::filesystem::path exportEvent(const Event &event, const std::filesystem::path &folder);

} // namespace records
