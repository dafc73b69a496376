/*
 * Looks up switch patterns and model names in two fixed tables and builds a card's description
 * from them. cardString gets the identifier and base address from the query and hands them to
 * cardDescription. An unknown model gives an empty text that is passed up unchanged.
 */
#include "CardFamily.h"

#include <array>

namespace {

// In the order of the range list's items.
constexpr std::array<const char *, 7> RangePatterns = {
    "0110", // 0-2.5V (unipolar)
    "0000", // 0-5V (unipolar)
    "0010", // 0-10V (unipolar)
    "1110", // ±2.5V (bipolar)
    "1000", // ±5V (bipolar)
    "1010", // ±10V (bipolar)
    "0001", // 4-20mA (current)
};

struct Model {
    std::uint32_t deviceId;
    const char *name;
};

constexpr std::array<Model, 4> Models = {{
    {0x48A8, "Sebrin-8"},
    {0x48B0, "Sebrin-16"},
    {0x48E8, "Vantor-8"},
    {0x48F0, "Vantor-16"},
}};

} // namespace

// The index order differs from that of RangeTexts: 0 is 0-2.5V here but 0-5V there, so the two
// must not share an index.
QString rangeSwitchPattern(int rangeIndex)
{
    if (rangeIndex < 0 || rangeIndex >= int(RangePatterns.size()))
        return {};
    return QString::fromLatin1(RangePatterns[size_t(rangeIndex)]);
}

QString modelName(std::uint32_t deviceId)
{
    for (const Model &model : Models)
        if (model.deviceId == deviceId)
            return QString::fromLatin1(model.name);
    return {};
}

QString cardDescription(std::uint32_t deviceId, std::uint32_t base)
{
    const QString model = modelName(deviceId);
    if (model.isEmpty())
        return {};
    // Base 0x300 is shown as 0300.
    return model + QStringLiteral("\r\nD/A Base Address: ")
        + QString::number(base, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString cardString(std::int32_t cardIndex, CardInfoQuery query)
{
    std::uint32_t deviceId = 0, base = 0;
    // A return value of 0 means that the query failed.
    if (query(cardIndex, &deviceId, &base, nullptr, nullptr) == 0)
        return {};
    return cardDescription(deviceId, base);
}
