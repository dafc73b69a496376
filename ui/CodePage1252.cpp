/*
 * Maps bytes 0x80..0x9F through one 32-entry table and passes the rest through as Latin-1; the way
 * back searches the same table.
 */
#include "CodePage1252.h"

#include <array>

namespace {

// 0x80..0x9F are the only bytes that differ from Latin-1.
constexpr char16_t kUnassigned = 0xFFFD;
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, kUnassigned, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, kUnassigned, 0x017D, kUnassigned,
    kUnassigned, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kUnassigned, 0x017E, 0x0178,
};

} // namespace

char16_t Cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

int UnicodeToCp1252(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    // The index gives the byte back: 0x20AC is entry 0, so 0x80. U+FFFD is refused, or it would
    // match the first unassigned slot and return 0x81.
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == ch && ch != kUnassigned)
            return int(0x80 + i);
    }
    return -1;
}
