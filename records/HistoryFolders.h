// The store and the calibration history's folders (autocal/History.h): the folders kept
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
    std::vector<std::string> leftOut;  // one line for each thing in the history not imported
};

// Imports into store every event of this user's history folders that this station has not
// imported yet, oldest first, each in one transaction with the note that it was; the folders
// stay as they are. An event still being written is left for a later import.
ImportReport importHistory(Store &store);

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
