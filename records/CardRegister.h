// One card's place in the lab's register as the programs word it: whether and when it is due,
// and what an asset tag's assignment did. calib-cli and the calibration program's windows say
// these the same way.
#pragma once

#include "Assets.h"

#include <string>
#include <vector>

namespace records {

// The asset the card at key is now, among assets; nothing when the store holds nothing of it
// (an untagged card never recorded: due now).
const Asset *assetAt(const std::vector<Asset> &assets, const CardKey &key);

// Whether the asset (nothing: a card the store holds nothing of) is due before today, found
// out of its limits, or never calibrated.
bool isOverdue(const Asset *asset, const std::string &today);
// "2027-06-16 (from the full traceable pass of 2026-06-16)", "2026-01-01 overdue (from ...)",
// "now (fail 2026-12-16)", "now (no full traceable pass)", "now (never calibrated)": when the
// asset is due.
std::string dueText(const Asset *asset, const std::string &today);
// "from the full traceable pass of 2026-06-16": the pass the asset's due date comes from; empty
// without one.
std::string dueSourceText(const Asset &asset);

// What assignTag did, as a sentence: "The card at E800 has the asset tag LAB-0042 (it was
// LAB-0001).", or that it had it already, or that the tag moved here with its history.
std::string tagChangeText(const TagChange &change, const std::string &tag, uint16_t base);

} // namespace records
