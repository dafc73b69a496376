#pragma once
// The DIP switch's rules as plain functions: the settings text and value, and the layout of
// the upright picture.
#include <QString>
#include <cstdint>
#include <optional>

// The settings of a bank: one character per switch ('1' = ON, first character = switch 1) and
// the same as bits (switch k of N is bit (N - k) modulo 32).
struct DipSettings {
    QString text;
    std::uint32_t value;
};

// The bit of the value that switch k (counted from 1) of a bank of `count` shows.
int dipBitOfSwitch(int count, int k);

// Reads a settings text for a bank of `count` switches: characters other than '0' and '1' are
// dropped, leading characters beyond the bank too, and missing leading switches are OFF. Empty
// when no '0' or '1' remains.
std::optional<DipSettings> dipSettingsFromText(const QString &text, int count);

// The text that spells `value` for a bank of `count` switches.
QString dipTextFromValue(std::uint32_t value, int count);

// A settings text trimmed from the front or padded with leading zeros to `count` characters.
QString dipFitText(const QString &text, int count);

// The upright layout of a bank of `count` switches in a W x H picture. All divisions truncate.
struct DipLayout {
    int leverLength;   // L = 85 * ((H - 16) / 2) / 100
    int bottom;        // B = H - 3, the lower edge (exclusive) of slots and levers
    int switchWidth;   // S = (W - 3) / (N + 1)
    int gap;           // R = (W - 3 - N * S) / N
    int slotTop = 13;  // the upper edge of slots and levers, below the "ON" label

    int left(int i) const { return gap + 1 + i * (switchWidth + gap); }
};

// Empty for a bank without switches, which shows the body and the label only.
std::optional<DipLayout> dipLayout(int width, int height, int count);
