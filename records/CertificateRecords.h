// A certificate's record as the records store keeps it, found by the certificate's number (as
// `calib-cli check` reads it off a PDF) or by its event's history folder (as `report` renders
// it), so that a certificate can be told from one made of an edited record.
#pragma once

#include "History.h"
#include "Store.h"

#include <optional>
#include <string>
#include <vector>

namespace records {

struct StoredRecord {
    EventRef event;
    std::string recordJson;                    // the record.json text the store holds
    std::optional<std::string> certificatePdf; // the certificate issued with it, when kept
};

// The records whose record.json names the certificate number (records of format 2 and later
// name it; older ones are found by their folder only); none for a number that is not one.
std::vector<StoredRecord> recordsOfCertificate(Store &store, const std::string &number);

// The record of the event whose folder of this station's history entry is; nothing when the
// store holds no record of it.
std::optional<StoredRecord> recordOfFolder(Store &store, const autocal::HistoryEntry &entry);

} // namespace records
