#pragma once
#include <QStringList>

#include <array>
#include <cstdint>

// Workflow state of the calibration window; it also decides which trim a field holds.
enum TCalMode : uint8_t {
    cmChooseRanges = 0, // choose each channel's range and press its Set button
    cmRangesSet = 1,    // every channel's range is set
    cmMinScale = 2,     // minimum-scale trim step, outputs driven
    cmFullScale = 3,    // full-scale trim step, outputs driven
};

inline constexpr int ChannelCapacity = 16; // channels a card can have
inline constexpr int RangeCount = 7;       // range indices 0..6
inline constexpr int CalBlockSize = 256;   // bytes of the calibration block

using CalImage = std::array<uint8_t, CalBlockSize>;

// The range texts, by range index.
QStringList RangeTexts();

// Switch code of a range index: three bits, 4 the left switch, 2 the middle one,
// 1 the right one; a set bit means the switch is up. Code 3 never occurs.
int RangeSwitchCode(int index);

// Limits of a trim field in a workflow state: the full-scale step has its own.
struct TrimLimits
{
    int Min;
    int Max;
};
TrimLimits TrimLimitsFor(TCalMode mode);
inline constexpr int TrimIncrement = 16;

// Trim encodings: only the low 16 bits of a field value count, divided by 16.
uint8_t TrimByte(TCalMode mode, int fieldValue);
int TrimFieldValue(TCalMode mode, uint8_t trimByte);
// Offset in the calibration block of the trim that mode addresses.
int TrimOffset(TCalMode mode, int range, int channel);

// The registers of the selected card. Every trim access first waits 10 ms, which the
// card needs between trim accesses; nothing else waits.
struct CalRegisters
{
    uint16_t CardBase = 0; // I/O base: output words and the selection reads
    uint16_t CalBase = 0;  // I/O base of BAR 3: the calibration block

    // The two reads the card expects when it is selected; the values mean nothing.
    void SelectionReads() const;
    int ReadTrim(TCalMode mode, int range, int channel) const;
    void WriteTrim(TCalMode mode, int range, int channel, int fieldValue) const;
    uint8_t ReadRange(int channel) const;
    void WriteRange(int channel, int range) const;
    void WriteOutput(int channel, int fieldValue) const;
    CalImage ReadBlock() const;
    void WriteBlock(const CalImage &image) const;
};
