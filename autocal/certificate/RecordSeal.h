// The records store's seal on a record and how a certificate words it: the event's name and
// settle-row hash, by which a lab checks the paper against the store, and the next due date.
#pragma once

#include "History.h"
#include "Record.h"

#include <optional>
#include <string>

namespace autocal {

// The seal a record keeps of the store's answer: a due date only for a run that renews it (a
// full traceable pass), as only those count in the register; nothing of the store when it was
// not reached.
StoreSeal storeSeal(const std::optional<EventSeal> &seal, bool renewsDue);

// The certificate's "Next due" line: the date, or why the item is due now, or why no date is
// given (a pass that was partial or not traceable leaves the date as it was).
std::string nextDueText(const StoreSeal &seal, Verdict verdict, const Traceability &traceability);
// The certificate's "Records store" line: the event and its hash, or that the event waits on
// this station for the store.
std::string storeSealText(const StoreSeal &seal);

} // namespace autocal
