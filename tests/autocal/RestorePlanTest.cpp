/*
 * Checks how autocal::blockDifferences turns two CalImage blocks into a list of differences, and
 * how differenceText words each one. A table of single-byte changes drives the first test; the
 * other two cover identical blocks and the order of several changes.
 */
#include "RestorePlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using What = autocal::BlockDifference::What;

// One table row: the byte to change, then the fields and text expected back. Range or channel is
// -1 where it does not apply.
struct Change {
    int offset;
    uint8_t oldByte;
    uint8_t newByte;
    What what;
    int range;
    int channel;
    int oldValue;
    int newValue;
    std::string text;
};

// One byte changed at a time, at the places that decide how a difference is read.
const std::vector<Change> Changes{
    {0x00, 0, 6, What::MinScaleTrim, 0, 0, 0, 96, "channel 0, 0-5V, minimum-scale trim: 0 -> 96"},
    {5 * 32 + 3 * 2 + 1, 0, 255, What::FullScaleTrim, 5, 3, 65520, 61440,
     "channel 3, +/-10V, full-scale trim: 65520 -> 61440"},
    {6 * 32 + 15 * 2, 200, 201, What::MinScaleTrim, 6, 15, 3200, 3216, "channel 15, 4-20mA, minimum-scale trim: 3200 -> 3216"},
    {0xDF, 128, 127, What::FullScaleTrim, 6, 15, 63472, 63488, "channel 15, 4-20mA, full-scale trim: 63472 -> 63488"},
    {0xE0, 0x12, 0x34, What::OtherByte, -1, -1, 0x12, 0x34, "byte E0: 12 -> 34"},
    {0xEF, 0xFF, 0x00, What::OtherByte, -1, -1, 0xFF, 0x00, "byte EF: FF -> 00"},
    {0xF0, 0, 5, What::RangeRegister, -1, 0, 0, 5, "channel 0, range register: 0-5V -> +/-10V"},
    {0xFF, 6, 9, What::RangeRegister, -1, 15, 6, 9, "channel 15, range register: 4-20mA -> 9 (no range)"},
};

} // namespace

TEST(RestorePlan, EachByteIsReadAsWhatItHolds)
{
    for (const auto &c : Changes) {
        SCOPED_TRACE(c.text);
        CalImage current{};
        current[c.offset] = c.oldByte;
        // Copied after the old byte is set, so the blocks differ at this offset only.
        CalImage restored = current;
        restored[c.offset] = c.newByte;
        const auto differences = autocal::blockDifferences(current, restored);
        // Must be an ASSERT: front() on an empty list is undefined.
        ASSERT_EQ(differences.size(), 1u);
        const auto &d = differences.front();
        EXPECT_EQ(d.what, c.what);
        EXPECT_EQ(d.offset, c.offset);
        EXPECT_EQ(d.range, c.range);
        EXPECT_EQ(d.channel, c.channel);
        EXPECT_EQ(d.oldValue, c.oldValue);
        EXPECT_EQ(d.newValue, c.newValue);
        EXPECT_EQ(autocal::differenceText(d), c.text);
    }
}

TEST(RestorePlan, EqualBlocksHaveNoDifferences)
{
    CalImage block{};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 13);
    EXPECT_TRUE(autocal::blockDifferences(block, block).empty());
}

TEST(RestorePlan, EveryChangedByteIsListedInBlockOrder)
{
    CalImage current{};
    CalImage restored{};
    // Deliberately unsorted, with 0x40 and 0x41 adjacent to show that one channel's two trims stay
    // separate entries.
    for (int offset : {0xF3, 0x41, 0xE7, 0x40})
        restored[offset] = 1;
    std::vector<int> offsets;
    for (const auto &d : autocal::blockDifferences(current, restored))
        offsets.push_back(d.offset);
    EXPECT_EQ(offsets, (std::vector<int>{0x40, 0x41, 0xE7, 0xF3}));
}
