/*
 * Converts between settings text and bits through one shared bit mapping, and divides a picture's
 * width among the switches.
 */
#include "DipSwitchRules.h"

int dipBitOfSwitch(int count, int k)
{
    return (count - k) % 32;
}

std::optional<DipSettings> dipSettingsFromText(const QString &text, int count)
{
    QString digits;
    for (const QChar c : text)
        if (c == u'0' || c == u'1')
            digits += c;
    if (digits.isEmpty())
        return std::nullopt;
    DipSettings settings{dipFitText(digits, count), 0};
    // In a bank of 3, "110" sets bits 2 and 1, giving 6. Beyond 32 switches bits are shared, and
    // one ON switch is enough to set a shared bit.
    for (int k = 1; k <= count; ++k)
        if (settings.text[k - 1] == u'1')
            settings.value |= std::uint32_t(1) << dipBitOfSwitch(count, k);
    return settings;
}

QString dipTextFromValue(std::uint32_t value, int count)
{
    QString text(count, u'0');
    for (int k = 1; k <= count; ++k)
        if (value >> dipBitOfSwitch(count, k) & 1)
            text[k - 1] = u'1';
    return text;
}

QString dipFitText(const QString &text, int count)
{
    if (text.size() > count)
        return text.right(count);
    return QString(count - text.size(), u'0') + text;
}

std::optional<DipLayout> dipLayout(int width, int height, int count)
{
    // Both the gap division below and a usable layout need at least one switch.
    if (count <= 0)
        return std::nullopt;
    DipLayout layout{};
    layout.leverLength = 85 * ((height - 16) / 2) / 100;
    layout.bottom = height - 3;
    layout.switchWidth = (width - 3) / (count + 1);
    // Width 53 with 3 switches gives a switch width of 12 and a gap of 4, so switches start at 5,
    // 21 and 37.
    layout.gap = (width - 3 - count * layout.switchWidth) / count;
    return layout;
}
