// Whether a run may renew its card's due date: only a pass over every channel of the card,
// measured with a reference meter that was registered, in date and registered with an accuracy
// for the range it measured, shows the whole card good for another interval.
#pragma once

#include "RunResult.h"

#include <string>

namespace autocal {

struct Record;

// What a run covered and whether its results are traceable, as its record states it.
struct Traceability {
    bool partial = false;  // only some channels of the card (or a card of unknown size)
    int cardChannels = 0;  // the card's channels; 0: a card this program does not know
    bool traceable = false;
    std::string reason;    // why the results are not traceable; empty when they are
    bool operator==(const Traceability &) const = default;
};

// What the results of a run show: traceable when its meter was registered and in date and
// every accuracy its budgets used came from the meter's certificate; partial unless it covered
// every channel of its card. What the run does not show counts against it, so records made
// before the meter was registered or its accuracy recorded are not traceable.
Traceability assessTraceability(const RunResult &result);
// The record's statement; for a record made before records stated it, the assessment of its run.
Traceability traceabilityOf(const Record &record);

// A pass that renews the card's due date: full and traceable.
bool renewsDue(Verdict verdict, const Traceability &traceability);

// "full traceable", "partial", "not traceable", "partial, not traceable": the records store
// keeps this word beside each event's verdict, and listings show it.
std::string traceabilityWord(const Traceability &traceability);
inline constexpr const char *FullTraceable = "full traceable";

// "channels 0-3 of the card's 16"; empty for a run of every channel.
std::string partialText(const std::vector<int> &channels, const Traceability &traceability);

// Why a pass renews no due date: "partial (channels 0-2 of the card's 16) and not traceable
// (REASON)"; empty for a run that renews it or did not pass.
std::string notRenewedReason(const RunResult &result);

} // namespace autocal
