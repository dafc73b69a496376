// What the next program to open a card says when a run on it was cut off (killed, power lost)
// and may have left a partly written calibration on it.
#pragma once

#include "History.h"

#include <optional>
#include <string>
#include <vector>

namespace autocal {

// The newest interrupted event of a history (newest first) that no later event has replaced
// the block of (a restore, a load, a calibration that kept its trims), and whose as-found
// block differs from current: nothing when the card holds what that event found.
std::optional<HistoryEntry> unresolvedInterruption(const std::vector<HistoryEntry> &newestFirst,
                                                   const CalImage &current);

// "The automatic calibration of card E800 started 2026-12-16 14:02 UTC was interrupted; the
// card may hold a partly written calibration."
std::string interruptionText(const HistoryEntry &entry, uint16_t cardBase);
// The command that undoes it: "calib-cli restore E800 --last".
std::string restoreLastCommand(uint16_t cardBase);

} // namespace autocal
