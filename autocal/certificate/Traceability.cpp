/*
 * Judges from a run's result whether it covered its whole card and whether its readings are
 * traceable, then words the outcome. The assessment keeps the first reason found against
 * traceability, and an empty reason is what makes a run traceable. Renewal needs a pass with
 * neither fault. A record that already carries a statement is not assessed again.
 */
#include "Traceability.h"

#include "CardList.h"
#include "Conformity.h"
#include "Record.h"

#include <algorithm>

namespace autocal {
namespace {

// The meter's accuracy on a budget's range came from its certificate (meterAccuracy's source
// says so), not from the default for a range it has no registered figures for.
bool fromCertificate(const UncertaintyBudget &budget)
{
    // Rests on the wording of the budget's source text: if that phrase changes, every budget
    // counts as a default accuracy and no run is traceable.
    return budget.accuracy.find("(the certificate of SN ") != std::string::npos;
}

std::string untraceableReason(const RunResult &result)
{
    if (!result.meterStanding)
        return "the run was recorded before reference meters were registered";
    const MeterStanding &standing = *result.meterStanding;
    const std::string meter = "the reference meter SN " + (standing.serial.empty() ? std::string("unknown") : standing.serial);
    // Has to come before the due date is read below, which needs a registered standard.
    if (!standing.standard)
        return meter + " is not registered";
    if (standing.overdue || !standing.traceable)
        return meter + " was used after its calibration due date " + dateText(standing.standard->due) +
               " (overdue allowed)";
    // all_of is true for an empty list, so without this test a run with no budgets would count as
    // traceable.
    if (result.budgets.empty())
        return "the run recorded no accuracy of the reference meter";
    if (!std::all_of(result.budgets.begin(), result.budgets.end(), fromCertificate))
        return meter + " has no registered accuracy for the range measured: a default accuracy was used";
    return {};
}

} // namespace

Traceability assessTraceability(const RunResult &result)
{
    Traceability traceability;
    traceability.cardChannels = ChannelCount(result.spec.deviceId);
    std::vector<int> every(static_cast<size_t>(traceability.cardChannels));
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<int>(i);
    std::vector<int> channels = result.spec.channels;
    std::sort(channels.begin(), channels.end());
    // Sorting makes the order of the channels irrelevant: on a card of 4, the list 2, 0, 3, 1 is
    // full, while 0, 1, 2 or a list with a repeated channel is partial. A card with no known
    // channels is partial whatever was run.
    traceability.partial = every.empty() || channels != every;
    traceability.reason = untraceableReason(result);
    traceability.traceable = traceability.reason.empty();
    return traceability;
}

Traceability traceabilityOf(const Record &record)
{
    return record.info.traceability ? *record.info.traceability : assessTraceability(record.result);
}

bool renewsDue(Verdict verdict, const Traceability &traceability)
{
    return verdict == Verdict::Pass && !traceability.partial && traceability.traceable;
}

std::string traceabilityWord(const Traceability &traceability)
{
    if (!traceability.partial && traceability.traceable)
        return FullTraceable;
    if (traceability.partial && !traceability.traceable)
        return "partial, not traceable";
    return traceability.partial ? "partial" : "not traceable";
}

std::string partialText(const std::vector<int> &channels, const Traceability &traceability)
{
    if (!traceability.partial)
        return {};
    return (channels.size() == 1 ? "channel " : "channels ") + channelListText(channels) + " of the card's " +
           (traceability.cardChannels ? std::to_string(traceability.cardChannels) : std::string("unknown number"));
}

std::string notRenewedReason(const RunResult &result)
{
    // Assesses the run afresh instead of going through traceabilityOf, so a statement stored in a
    // record plays no part here.
    const Traceability traceability = assessTraceability(result);
    if (result.verdict != Verdict::Pass || renewsDue(result.verdict, traceability))
        return {};
    std::string why;
    if (traceability.partial)
        why = "partial (" + partialText(result.spec.channels, traceability) + ")";
    if (!traceability.traceable)
        why += (why.empty() ? "" : " and ") + std::string("not traceable (") + traceability.reason + ")";
    return why;
}

} // namespace autocal
