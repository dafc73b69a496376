/*
 * Finds a card by the base a user types and builds the model names shown for it. findCard turns
 * the text into a number with parseBase and hands it to cardAt, which walks a fresh list from
 * supportedCards. Nothing is kept between calls, so each lookup asks the driver again.
 */
#include "CardLookup.h"

#include "CardFamily.h"
#include "CardList.h"
#include "HexText.h"
#include "LLVELDRV.h"
#include "veldrv.h"

#include <cctype>

namespace cardmodel {

std::optional<uint16_t> parseBase(std::string text)
{
    // A bare "0x" keeps its prefix here and is refused below, because x is not a hexadecimal
    // digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.erase(0, 2);
    // Four digits fit in 16 bits, so the cast at the end loses nothing.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
    }
    return static_cast<uint16_t>(value);
}

std::string cardModel(uint32_t deviceId, int channels)
{
    const QString name = modelName(deviceId);
    // Models the setup guide does not name are titled as the calibration window titles them.
    return name.isEmpty() ? "Vantor-" + std::to_string(channels) : name.toStdString();
}

std::vector<std::string> supportedModels()
{
    std::vector<std::string> models;
    for (const uint32_t id : SupportedDeviceIds())
        models.push_back(cardModel(id, ChannelCount(id)));
    return models;
}

std::vector<FoundCard> supportedCards()
{
    std::vector<FoundCard> cards;
    const int32_t count = GetNumCards();
    for (int32_t i = 0; i < count; ++i) {
        const CardIds ids = QueryCardIds(i);
        const int channels = ChannelCount(ids.DeviceId);
        if (channels == 0)
            continue;
        FoundCard card;
        // Bases are cut to 16 bits, the width parseBase returns, so cardAt can compare them
        // directly.
        card.key = {ids.DeviceId, static_cast<uint16_t>(ids.Base)};
        card.calBase = static_cast<uint16_t>(ids.BarBase);
        card.channels = channels;
        card.model = cardModel(ids.DeviceId, channels);
        // Takes the driver's index i, not the position in cards, which lags behind once an
        // unsupported card is skipped.
        card.pciSlot = LLVELDRV::CardSlot(i);
        cards.push_back(card);
    }
    return cards;
}

std::optional<FoundCard> findCard(const std::string &base, std::string &error)
{
    const std::optional<uint16_t> value = parseBase(base);
    if (!value) {
        error = base + " is not a hexadecimal base";
        return std::nullopt;
    }
    std::optional<FoundCard> card = cardAt(*value);
    // On success error is left as the caller passed it.
    if (!card)
        error = "no card at " + hexText(*value);
    return card;
}

std::optional<FoundCard> cardAt(uint16_t base)
{
    for (const FoundCard &card : supportedCards()) {
        // If two cards match, the first in the driver's order wins.
        if (card.key.cardBase == base || card.calBase == base)
            return card;
    }
    return std::nullopt;
}

} // namespace cardmodel
