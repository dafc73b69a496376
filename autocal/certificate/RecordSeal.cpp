#include "RecordSeal.h"

namespace autocal {

StoreSeal storeSeal(const std::optional<EventSeal> &seal, Verdict verdict)
{
    if (!seal)
        return {};
    return {seal->event, seal->settleHash, verdict == Verdict::Pass ? seal->dueIfPassed : std::string()};
}

std::string nextDueText(const StoreSeal &seal, Verdict verdict)
{
    const std::string again = ", so it is due for calibration before it is used again";
    switch (verdict) {
    case Verdict::Fail: return "now: the item did not conform to the test limit" + again;
    case Verdict::Indeterminate: return "now: the item could not be shown to conform to the test limit" + again;
    case Verdict::NotRun: return "now: the run ended before conformity was decided" + again;
    case Verdict::Pass: break;
    }
    if (seal.nextDue.empty())
        return "not stated: the calibration interval is kept in the records store, which could not be reached";
    return seal.nextDue + " (the date of this run plus the item's calibration interval)";
}

std::string storeSealText(const StoreSeal &seal)
{
    if (!seal.reached())
        return "not reached when this certificate was issued: the event is kept on this station for upload to "
               "the store, so no hash can be printed";
    return "event " + seal.event + "; SHA-256 of its settle row: " + seal.settleHash;
}

} // namespace autocal
