#include "CardRegister.h"

#include "HexText.h"

#include <algorithm>

namespace records {

const Asset *assetAt(const std::vector<Asset> &assets, const CardKey &key)
{
    const auto found = std::find_if(assets.begin(), assets.end(), [&](const Asset &asset) { return asset.card.key == key; });
    return found == assets.end() ? nullptr : &*found;
}

bool isOverdue(const std::string &due, const std::string &today)
{
    return due.empty() || due < today;
}

std::string dueText(const std::string &due, const std::string &today)
{
    if (due.empty())
        return "now (never calibrated)";
    return due < today ? due + " overdue" : due;
}

std::string tagChangeText(const TagChange &change, const std::string &tag, uint16_t base)
{
    const std::string card = "card at " + cardmodel::hexText(base);
    if (change.unchanged)
        return "The " + card + " has the asset tag " + tag + " already.";
    if (change.movedFrom)
        return "Moved the asset tag " + tag + " from the card " + cardText(*change.movedFrom) + " to the " + card +
               "; its history goes with it.";
    return "The " + card + " has the asset tag " + tag +
           (change.previousTag.empty() ? "" : " (it was " + change.previousTag + ")") + ".";
}

} // namespace records
