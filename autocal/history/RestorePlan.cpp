/*
 * Compares two calibration blocks byte by byte and turns each differing byte into a record that
 * differenceText can print. The offset alone decides what a byte means: a trim, a range register
 * or neither. Both functions rely on the same layout, so a record carries range and channel only
 * where its kind uses them.
 */
#include "RestorePlan.h"

#include "HexText.h"

namespace autocal {
namespace {

constexpr int TrimBytes = RangeCount * 32; // 0x00..0xDF: two trim bytes per channel and range
constexpr int RangeRegisters = 0xF0;       // range register of channel ch at 0xF0 + ch

// The bound check comes before the table lookup because a register byte can hold up to 255, while
// the table is indexed by range: 7 gives "7 (no range)".
std::string rangeRegisterText(int value)
{
    return value < RangeCount ? RangeTexts().at(value).toStdString() : std::to_string(value) + " (no range)";
}

} // namespace

std::vector<BlockDifference> blockDifferences(const CalImage &current, const CalImage &restored)
{
    std::vector<BlockDifference> differences;
    for (int offset = 0; offset < CalBlockSize; ++offset) {
        if (current[offset] == restored[offset])
            continue;
        BlockDifference d;
        d.offset = offset;
        d.oldValue = current[offset];
        d.newValue = restored[offset];
        // Each range takes 32 bytes, a minimum-scale and a full-scale byte per channel in turn.
        // Offset 103 is 3 * 32 + 7: range 3, channel 7 / 2 = 3, and odd, so full-scale.
        if (offset < TrimBytes) {
            const bool fullScale = offset % 2 == 1;
            const TCalMode mode = fullScale ? cmFullScale : cmMinScale;
            d.what = fullScale ? BlockDifference::What::FullScaleTrim : BlockDifference::What::MinScaleTrim;
            d.range = offset / 32;
            d.channel = offset % 32 / 2;
            // The raw bytes set above are replaced by trim field values, which depend on the mode
            // as well as the byte.
            d.oldValue = TrimFieldValue(mode, current[offset]);
            d.newValue = TrimFieldValue(mode, restored[offset]);
        } else if (offset >= RangeRegisters) {
            d.what = BlockDifference::What::RangeRegister;
            d.channel = offset - RangeRegisters;
        } else {
            d.what = BlockDifference::What::OtherByte;
        }
        differences.push_back(d);
    }
    return differences;
}

std::string differenceText(const BlockDifference &d)
{
    using What = BlockDifference::What;
    switch (d.what) {
    case What::MinScaleTrim:
    case What::FullScaleTrim:
        return "channel " + std::to_string(d.channel) + ", " + RangeTexts().at(d.range).toStdString() + ", " +
               (d.what == What::MinScaleTrim ? "minimum-scale" : "full-scale") + " trim: " + std::to_string(d.oldValue) +
               " -> " + std::to_string(d.newValue);
    case What::RangeRegister:
        return "channel " + std::to_string(d.channel) + ", range register: " + rangeRegisterText(d.oldValue) + " -> " +
               rangeRegisterText(d.newValue);
    case What::OtherByte:
        break;
    }
    return "byte " + cardmodel::hexText(d.offset, 2) + ": " + cardmodel::hexText(d.oldValue, 2) + " -> " + cardmodel::hexText(d.newValue, 2);
}

} // namespace autocal
