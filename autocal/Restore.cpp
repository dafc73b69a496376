/*
 * Picks a block out of a card's history and writes it back to the card, entering the restore in
 * the history as an event of its own. The block on the card is saved before the write, so a
 * restore can be undone like any other change.
 */
#include "Restore.h"

#include <stdexcept>

namespace autocal {

std::optional<RestoreSource> lastChange(const CardKey &card, const CalImage &current)
{
    // Goes from the newest event back and passes over those whose as-found block equals the
    // current one, since restoring it would change nothing.
    for (const HistoryEntry &entry : listEntries(card)) {
        const CalImage asFound = readAsFound(entry);
        if (asFound != current)
            return RestoreSource{entry, asFound, false};
    }
    return std::nullopt;
}

RestoreSource entryBlock(const HistoryEntry &entry)
{
    if (auto asLeft = readAsLeft(entry))
        return {entry, *asLeft, true};
    return {entry, readAsFound(entry), false};
}

HistoryEntry restoreBlock(CardAccess &access, const CardKey &card, const CalImage &block)
{
    const HistoryEntry backup = beginEntry(card, EntryKind::Restore, access.readBlock());
    access.writeBlock(block);
    // Read back and kept before the comparison, so that the history shows what the card holds even
    // when the write did not take.
    const CalImage written = access.readBlock();
    keepAsLeft(backup, written);
    if (written != block)
        throw std::runtime_error("the card's calibration block reads back different from what was written; "
                                 "the block it held before is kept in " +
                                 backup.folder.string());
    return backup;
}

} // namespace autocal
