// What the next program to open a card says when a run on it was cut off (killed, power lost)
// and may have left a partly written calibration on it.
#pragma once

#include "History.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace autocal {

// The newest interrupted event of a history (newest first) that no later event has replaced
// the block of (a restore, a load, a calibration that kept its trims), and whose as-found
// block differs from the card's: nothing when the card holds what that event found. The card
// is read (readCard) only when there is such an event, so that opening a card whose history
// is in order touches nothing on it.
std::optional<HistoryEntry> unresolvedInterruption(const std::vector<HistoryEntry> &newestFirst,
                                                   const std::function<CalImage()> &readCard);

// "The automatic calibration of card E800 started 2026-12-16 14:02 UTC was interrupted; the
// card may hold a partly written calibration."
std::string interruptionText(const HistoryEntry &entry, uint16_t cardBase);
// The command that undoes it: "calib-cli restore E800 --last".
std::string restoreLastCommand(uint16_t cardBase);

} // namespace autocal
