/*
 * Converts ranges and trim field values to offsets and bytes of the calibration block and moves
 * them through the driver's port calls. ReadTrim and WriteTrim find the place with TrimOffset and
 * convert with TrimFieldValue and TrimByte, which must stay each other's inverse. Block accesses
 * go through CalBase, output words through CardBase.
 */
#include "CalRegisters.h"

#include "veldrv.h"

#include <chrono>
#include <thread>

namespace {

constexpr int RangeRegisters = 0xF0; // range register of channel ch at 0xF0 + ch
constexpr int FullScaleTop = 61440;  // full-scale field value of trim byte 255

void TrimWait()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

QStringList RangeTexts()
{
    return {QStringLiteral("0-5V"),  QStringLiteral("0-2.5V"),  QStringLiteral("0-10V"),
            QStringLiteral("+/-5V"), QStringLiteral("+/-2.5V"), QStringLiteral("+/-10V"),
            QStringLiteral("4-20mA")};
}

int RangeSwitchCode(int index)
{
    // Skips code 3: indices 0 to 2 stay as they are, 3 to 6 become 4 to 7.
    return index > 2 ? index + 1 : index;
}

TrimLimits TrimLimitsFor(TCalMode mode)
{
    if (mode == cmFullScale)
        return {FullScaleTop, FullScaleTop + 255 * TrimIncrement};
    return {0, 255 * TrimIncrement};
}

uint8_t TrimByte(TCalMode mode, int fieldValue)
{
    // For full scale, 61456 / 16 = 3841, which leaves 1 after % 256 and gives byte 254. The
    // remainder of the division by 16 is dropped.
    const int b = ((fieldValue & 0xFFFF) / TrimIncrement) % 256;
    return static_cast<uint8_t>(mode == cmFullScale ? 255 - b : b);
}

int TrimFieldValue(TCalMode mode, uint8_t trimByte)
{
    if (mode == cmFullScale)
        return FullScaleTop + TrimIncrement * (255 - trimByte);
    return TrimIncrement * trimByte;
}

int TrimOffset(TCalMode mode, int range, int channel)
{
    // Each range takes 32 bytes, two per channel, min scale first. The last trim, range 6 and
    // channel 15 at full scale, is at 192 + 30 + 1 = 223, below the range registers at 240.
    return range * 32 + channel * 2 + (mode == cmFullScale ? 1 : 0);
}

void CalRegisters::SelectionReads() const
{
    InPortB(CardBase + 15u);
    InPortB(CardBase + 10u);
}

int CalRegisters::ReadTrim(TCalMode mode, int range, int channel) const
{
    TrimWait();
    const auto trimByte = static_cast<uint8_t>(InPortB(CalBase + TrimOffset(mode, range, channel)) & 0xFF);
    return TrimFieldValue(mode, trimByte);
}

void CalRegisters::WriteTrim(TCalMode mode, int range, int channel, int fieldValue) const
{
    const uint8_t trimByte = TrimByte(mode, fieldValue);
    TrimWait();
    OutPortB(CalBase + TrimOffset(mode, range, channel), trimByte);
}

uint8_t CalRegisters::ReadRange(int channel) const
{
    return static_cast<uint8_t>(InPortB(CalBase + RangeRegisters + channel) & 0xFF);
}

void CalRegisters::WriteRange(int channel, int range) const
{
    OutPortB(CalBase + RangeRegisters + channel, static_cast<uint8_t>(range));
}

void CalRegisters::WriteOutput(int channel, int fieldValue) const
{
    OutPort(CardBase + 2u * channel, static_cast<uint16_t>(fieldValue & 0xFFFF));
}

CalImage CalRegisters::ReadBlock() const
{
    CalImage image{};
    for (int i = 0; i < CalBlockSize; ++i)
        image[i] = static_cast<uint8_t>(InPortB(CalBase + i) & 0xFF);
    return image;
}

// The block includes the range registers, so this replaces the channels' ranges along with their
// trims.
void CalRegisters::WriteBlock(const CalImage &image) const
{
    for (int i = 0; i < CalBlockSize; ++i)
        OutPortB(CalBase + i, image[i]);
}
