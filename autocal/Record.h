// The record of an automatic run (record.json) and its certificate (certificate.pdf), written
// into the run's history folder.
#pragma once

#include "History.h"
#include "RunResult.h"

#include <string>

namespace autocal {

struct RecordInfo {
    std::string operatorName;   // --operator, else the login name
    std::string programVersion; // the project's version
    std::string cardModel;      // e.g. "Vantor-16"
};

// Writes record.json, as-left.bin (when the run kept its trims) and certificate.pdf into
// entry's folder. Throws std::runtime_error naming the file that could not be written.
void writeRecord(const HistoryEntry &entry, const RunResult &result, const RecordInfo &info);

} // namespace autocal
