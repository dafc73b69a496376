/*
 * Picks an earlier calibration block from a card's history and writes it back. lastChange searches
 * for the newest change to undo, entryBlock takes one given event, and both yield a RestoreSource,
 * whose block restoreBlock can write. Both refuse entries not marked trusted, the first by passing
 * over them, the second by throwing.
 */
#include "Restore.h"

#include <stdexcept>

namespace autocal {
namespace {

std::string untrustedText(const HistoryEntry &entry)
{
    return entry.folder.string() + " was made by user " + entry.otherOwner +
           ", who could have put any block there; it is not restored";
}

} // namespace

std::optional<RestoreSource> lastChange(const CardKey &card, const CalImage &current,
                                        std::vector<std::string> &passedOver)
{
    HistoryListing history = readHistory(card);
    passedOver = std::move(history.leftOut);
    // The first entry that differs is returned, so this finds the newest change only while
    // readHistory lists the newest first.
    for (const HistoryEntry &entry : history.entries) {
        if (!entry.trusted) {
            passedOver.push_back(untrustedText(entry) + "; passed over");
            continue;
        }
        CalImage asFound;
        try {
            asFound = readAsFound(entry);
        } catch (const std::runtime_error &error) {
            passedOver.push_back(std::string(error.what()) + "; passed over");
            continue;
        }
        // An interrupted event of any kind counts as soon as the card differs from what it found.
        if (asFound != current)
            return RestoreSource{entry, asFound, false};
    }
    return std::nullopt;
}

RestoreSource entryBlock(const HistoryEntry &entry)
{
    if (!entry.trusted)
        throw std::runtime_error(untrustedText(entry));
    if (auto asLeft = readAsLeft(entry))
        return {entry, *asLeft, true};
    return {entry, readAsFound(entry), false};
}

// A source without a recorded card also gives nothing, so no result does not prove that the cards
// match.
std::optional<CardKey> otherCardOf(const RestoreSource &source, const CardKey &card)
{
    const auto &from = source.entry.card;
    if (!from || (from->deviceId == card.deviceId && from->cardBase == card.cardBase))
        return std::nullopt;
    return from;
}

HistoryEntry restoreBlock(CardAccess &access, const CardKey &card, const CalImage &block)
{
    // The backup must exist before the write: if reading or keeping the old block throws, the card
    // is still unchanged.
    const HistoryEntry backup = beginEntry(card, EntryKind::Restore, access.readBlock());
    access.writeBlock(block);
    const CalImage written = access.readBlock();
    // Kept and settled before the comparison, so a mismatch still leaves a record of what the card
    // holds.
    keepAsLeft(backup, written);
    settleEntry(backup);
    if (written != block)
        throw std::runtime_error("the card's calibration block reads back different from what was written; "
                                 "the block it held before is kept in " +
                                 backup.folder.string());
    return backup;
}

} // namespace autocal
