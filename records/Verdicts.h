// The verdict of every recorded event, kept beside the chain in a small table of its own, so
// that the due list reads neither the records' text nor the certificates.
#pragma once

#include "Row.h"

#include <QtGlobal>

#include <string>

namespace records {

class Connection;

// What the due list needs of a record: its verdict ("pass", "fail", "indeterminate", "not run",
// or "unreadable" for a record this program cannot read: damaged, or of a newer format) and
// its traceability word ("full traceable", "partial", "not traceable", "partial, not
// traceable"); only a pass that is full traceable renews the due date.
struct RecordVerdict {
    std::string verdict;
    std::string traceability;
};
RecordVerdict recordVerdict(const std::string &recordJson);

// Notes the verdict of row, a record row just appended to card cardId's chain, whose begin row
// is in the store already.
void noteVerdict(Connection &connection, qlonglong cardId, const Row &row);
// The same for every record row of a store whose verdicts table is empty: one made before
// verdicts, or before their traceability, were kept.
void noteVerdictsOfRecords(Connection &connection);

} // namespace records
