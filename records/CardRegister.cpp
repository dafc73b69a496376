/*
 * Finds a card's asset in a loaded list and turns its due state, or the outcome of a tag
 * assignment, into text; a null asset is valid input and counts as due now.
 */
#include "CardRegister.h"

#include "HexText.h"

#include <algorithm>

namespace records {

const Asset *assetAt(const std::vector<Asset> &assets, const CardKey &key)
{
    // The result points into the caller's vector, so it lasts only while that vector is left
    // unchanged.
    const auto found = std::find_if(assets.begin(), assets.end(), [&](const Asset &asset) { return asset.card.key == key; });
    return found == assets.end() ? nullptr : &*found;
}

bool isOverdue(const Asset *asset, const std::string &today)
{
    // Dates compare as text because both are written year-month-day: due 2027-06-16 is overdue on
    // 2027-06-17, but not yet on the 16th itself.
    return !asset || asset->due.empty() || !asset->outOfLimits.empty() || asset->due < today;
}

std::string dueText(const Asset *asset, const std::string &today)
{
    if (!asset || asset->due.empty())
        return asset && !asset->lastVerdict.empty() ? "now (no full traceable pass)" : "now (never calibrated)";
    if (!asset->outOfLimits.empty())
        return "now (" + asset->outOfLimits + " " + asset->due + ")";
    const std::string source = dueSourceText(*asset);
    return (asset->due < today ? asset->due + " overdue" : asset->due) + (source.empty() ? "" : " (" + source + ")");
}

std::string dueSourceText(const Asset &asset)
{
    return asset.lastPassUtc ? "from the full traceable pass of " + asset.lastPassUtc->substr(0, 10) : std::string();
}

std::string tagChangeText(const TagChange &change, const std::string &tag, uint16_t base)
{
    const std::string card = "card at " + cardmodel::hexText(base);
    if (change.unchanged)
        return "The " + card + " has the asset tag " + tag + " already.";
    // A tag the card had before is not mentioned when the new one moved here.
    if (change.movedFrom)
        return "Moved the asset tag " + tag + " from the card " + cardText(*change.movedFrom) + " to the " + card +
               "; its history goes with it.";
    return "The " + card + " has the asset tag " + tag +
           (change.previousTag.empty() ? "" : " (it was " + change.previousTag + ")") + ".";
}

} // namespace records
