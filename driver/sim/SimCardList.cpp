/*
 * Turns the text of a card list into entries, checking each item for its form, its port range and
 * overlaps. Parsing goes on after a bad item: it yields one problem line, and the items around it
 * still count. Items are judged from left to right, so of two cards that clash the earlier one
 * stays.
 */
#include "SimCardList.h"

#include <cstdio>
#include <cstdlib>

namespace veldrv {
namespace {

// Highest base whose 256-port window still fits the 16-bit I/O space.
constexpr uint32_t highestBase = 0x10000 - simWindowSize;

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    // Without this, a blank text would reach substr with npos as its start, which throws.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool windowsOverlap(uint32_t a, uint32_t b)
{
    // The smaller base is taken from the larger so the unsigned difference cannot wrap. E800 and
    // E700 are 256 apart and just fit side by side; E800 and E8FF overlap.
    return (a > b ? a - b : b - a) < simWindowSize;
}

bool overlaps(const SimCardEntry &a, const SimCardEntry &b)
{
    // Register and calibration windows share one port space, so all four pairings count.
    return windowsOverlap(a.base, b.base) || windowsOverlap(a.base, b.bar3Base) ||
           windowsOverlap(a.bar3Base, b.base) || windowsOverlap(a.bar3Base, b.bar3Base);
}

// Why the item cannot be a card, or nothing when it parsed into card.
std::optional<std::string> parseItem(std::string_view item, SimCardEntry &card)
{
    if (item.empty())
        return "the item is empty";
    const auto at = item.find('@');
    // The colon is looked for after the @, so one inside the device identifier does not split the
    // item.
    const auto colon = item.find(':', at == std::string_view::npos ? 0 : at);
    if (at == std::string_view::npos || colon == std::string_view::npos)
        return "expected DEVID@BASE:BAR3";
    const auto id = parseHex(item.substr(0, at), 8);
    if (!id)
        return "device identifier \"" + std::string(item.substr(0, at)) + "\" is not 1 to 8 hexadecimal digits";
    const auto base = parseHex(item.substr(at + 1, colon - at - 1), 4);
    if (!base)
        return "base \"" + std::string(item.substr(at + 1, colon - at - 1)) + "\" is not 1 to 4 hexadecimal digits";
    const auto bar3 = parseHex(item.substr(colon + 1), 4);
    if (!bar3)
        return "BAR 3 base \"" + std::string(item.substr(colon + 1)) + "\" is not 1 to 4 hexadecimal digits";
    // Four digits allow up to FFFF, but a window at FF00 already ends on the last port, FFFF.
    if (*base > highestBase || *bar3 > highestBase)
        return "a base above FF00 leaves no room for its 256 ports";
    // The card is filled in before its own windows are compared, so a caller must use it only when
    // no problem is returned.
    card = {*id, *base, *bar3};
    if (windowsOverlap(card.base, card.bar3Base))
        return "its two 256-port windows overlap";
    return std::nullopt;
}

} // namespace

std::optional<uint32_t> parseHex(std::string_view digits, size_t maxDigits)
{
    // The value is built in 32 bits, so maxDigits must not exceed 8 or high digits would be lost.
    if (digits.empty() || digits.size() > maxDigits)
        return std::nullopt;
    uint32_t value = 0;
    for (const char c : digits) {
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // For "E8" the value goes from 14 to 14 x 16 + 8 = 232.
        value = value * 16 + digit;
    }
    return value;
}

SimCardList parseSimCards(std::string_view text)
{
    SimCardList list;
    // A wholly blank text is a valid empty list, whereas a blank item between commas is a problem.
    if (trimmed(text).empty())
        return list;
    while (true) {
        const auto comma = text.find(',');
        const auto item = trimmed(text.substr(0, comma));
        SimCardEntry card;
        std::optional<std::string> problem = parseItem(item, card);
        if (!problem) {
            // Only accepted cards are compared, so an item left out does not block its ports for
            // later ones.
            for (const auto &earlier : list.cards) {
                if (overlaps(card, earlier)) {
                    char bases[32];
                    std::snprintf(bases, sizeof bases, "%04X:%04X", earlier.base, earlier.bar3Base);
                    problem = std::string("its ports overlap those of the card at ") + bases;
                    break;
                }
            }
        }
        if (problem)
            list.problems.push_back("VELDRV_SIM_CARDS item \"" + std::string(item) + "\" left out: " + *problem);
        else
            list.cards.push_back(card);
        if (comma == std::string_view::npos)
            break;
        // After a trailing comma the text is empty but the loop runs once more, reporting an empty
        // item.
        text.remove_prefix(comma + 1);
    }
    return list;
}

SimCardList simCardsFromEnvironment()
{
    const char *value = std::getenv("VELDRV_SIM_CARDS");
    // A variable set to an empty text gives no cards; only an unset one brings in the default set.
    return parseSimCards(value ? std::string_view(value) : defaultSimCards);
}

} // namespace veldrv
