/*
 * Searches a card's history from the newest entry back and stops at the first one that settles the
 * matter: an entry that rewrote the block, or an interrupted one, whose as-found block is then
 * compared with the card. The two text functions put that entry into words for the user.
 */
#include "HistoryNotice.h"

#include "HexText.h"

namespace autocal {
namespace {

std::string kindPhrase(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Auto: return "automatic calibration";
    case EntryKind::Verify: return "verification";
    case EntryKind::Load: return "load of a calibration image";
    case EntryKind::Restore: return "restore";
    }
    return "event";
}

// Unfinished states are turned away before the kind is looked at, so an interrupted restore is
// itself a candidate for the warning and does not hide an older one.
bool replacedBlock(const HistoryEntry &entry)
{
    if (entry.state == EntryState::Running || entry.state == EntryState::Interrupted)
        return false;
    return entry.kind == EntryKind::Load || entry.kind == EntryKind::Restore ||
           (entry.kind == EntryKind::Auto && hasAsLeft(entry));
}

} // namespace

std::optional<HistoryEntry> unresolvedInterruption(const std::vector<HistoryEntry> &newestFirst,
                                                   const std::function<CalImage()> &readCard)
{
    for (const HistoryEntry &entry : newestFirst) {
        if (replacedBlock(entry))
            return std::nullopt;
        if (entry.state != EntryState::Interrupted)
            continue;
        try {
            // A std::exception from either read lands in the catch and the entry is still
            // returned: a failed comparison counts as unresolved, not as unchanged.
            if (readAsFound(entry) == readCard())
                return std::nullopt;
        } catch (const std::exception &) {
            // Without the block it found, nobody can say the card is as it was.
        }
        return entry;
    }
    return std::nullopt;
}

std::string interruptionText(const HistoryEntry &entry, uint16_t cardBase)
{
    // "2026-12-16T14:02:05Z" -> "2026-12-16 14:02 UTC"
    const std::string when = entry.timeUtc.substr(0, 10) + " " + entry.timeUtc.substr(11, 5) + " UTC";
    return "The " + kindPhrase(entry.kind) + " of card " + cardmodel::hexText(cardBase) + " started " + when +
           " was interrupted; the card may hold a partly written calibration.";
}

std::string restoreLastCommand(uint16_t cardBase)
{
    return "calib-cli restore " + cardmodel::hexText(cardBase) + " --last";
}

} // namespace autocal
