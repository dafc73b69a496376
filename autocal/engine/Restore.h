// Bringing back an earlier calibration block of a card, from its history or a file: which
// block, and the write that keeps the block it replaces first. The programs show the
// differences (RestorePlan.h) and ask before they call restoreBlock.
#pragma once

#include "CardAccess.h"
#include "History.h"

#include <optional>
#include <string>
#include <vector>

namespace autocal {

struct RestoreSource {
    HistoryEntry entry; // where the block comes from
    CalImage block{};
    bool asLeft = false; // the entry's as-left block, else its as-found block
};

// What undoes the newest change to the card: the as-found block of the newest event whose
// as-found block differs from current, an interrupted one included. Events that changed nothing (a
// verification, a run that put the block back, a restore of what was there) are passed over,
// so after a bad calibration, load or restore this is the block the card held before it.
// An event whose block cannot be read, or that another user (not root) made, is passed over
// with one line in passedOver. Nothing when no event qualifies.
std::optional<RestoreSource> lastChange(const CardKey &card, const CalImage &current,
                                        std::vector<std::string> &passedOver);

// The block an event's folder brings back: the block the event left when it kept one (the
// calibration of that day), else the block it found. Throws std::runtime_error when another
// user (not root) made the event.
RestoreSource entryBlock(const HistoryEntry &entry);

// The card whose history source comes from, when that is not card: its block was calibrated
// for other hardware.
std::optional<CardKey> otherCardOf(const RestoreSource &source, const CardKey &card);

// Keeps the card's current block as a Restore event, writes block and keeps what the card
// then holds as that event's as-left block. Throws std::runtime_error when the card reads
// back something other than block.
HistoryEntry restoreBlock(CardAccess &access, const CardKey &card, const CalImage &block);

} // namespace autocal
