/*
 * Turns the store's answer for an event into the seal kept on a record, and that seal into the
 * certificate's lines on the next due date and the records store.
 */
#include "RecordSeal.h"

namespace autocal {

StoreSeal storeSeal(const std::optional<EventSeal> &seal, bool renewsDue)
{
    if (!seal)
        return {};
    return {seal->event, seal->settleHash, renewsDue ? seal->dueIfPassed : std::string()};
}

std::string nextDueText(const StoreSeal &seal, Verdict verdict, const Traceability &traceability)
{
    const std::string again = ", so it is due for calibration before it is used again";
    switch (verdict) {
    case Verdict::Fail: return "now: the item did not conform to the test limit" + again;
    case Verdict::Indeterminate: return "now: the item could not be shown to conform to the test limit" + again;
    case Verdict::NotRun: return "now: the run ended before conformity was decided" + again;
    // Only a pass goes on from here; the other verdicts make the item due now, whatever date the
    // seal holds.
    case Verdict::Pass: break;
    }
    // Tested before the empty date because storeSeal drops the date of a run that does not renew
    // it: the other way round, a partial pass would be reported as an unreachable store.
    if (!renewsDue(verdict, traceability))
        return "not renewed: this run was " + traceabilityWord(traceability) +
               ", so the item stays due on the date of its last full traceable pass";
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
