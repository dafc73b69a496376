// The verdict of every recorded event, kept beside the chain in a small table of its own, so
// that the due list reads neither the records' text nor the certificates.
#pragma once

#include "Row.h"

#include <QtGlobal>

#include <string>

namespace records {

class Connection;

// "pass", "fail", "indeterminate", "not run", or "unreadable" for a record this program cannot
// read (damaged, or of a newer format).
std::string recordVerdict(const std::string &recordJson);

// Notes the verdict of row, a record row just appended to card cardId's chain, whose begin row
// is in the store already.
void noteVerdict(Connection &connection, qlonglong cardId, const Row &row);
// The same for every record row of a store made before verdicts were kept.
void noteVerdictsOfRecords(Connection &connection);

} // namespace records
