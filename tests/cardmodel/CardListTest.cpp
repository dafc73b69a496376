/*
 * Checks how driver answers become entries of the card list and how a chosen entry is read back.
 * CardListEntries asks a callback for the identifiers of each card, and ParseCardListEntry
 * recovers the bases, the title and the last channel from the text alone. The tests hand in
 * lambdas for the callback, so no driver is needed. The window height that depends on the channel
 * count is checked as well.
 */
#include "CardList.h"

#include "QtPrinting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct EntryCase
{
    uint32_t DeviceId, Base, BarBase;
    const char *Entry; // nullptr: not listed
    uint16_t CardBase, CalBase;
    // With LastChannel and the two bases, this is compared only for listed cards; rows without an
    // Entry leave placeholders here.
    const char *Title;
    int LastChannel;
};

class CardListEntryTest : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(CardListEntryTest, ListsSupportedCardsAndReadsTheEntryBack)
{
    const EntryCase &c = GetParam();
    const QStringList entries
        = CardListEntries(1, [&](int32_t) { return CardIds{c.DeviceId, c.Base, c.BarBase}; });
    // Stops here for unlisted cards, because there is no entry to parse.
    if (!c.Entry) {
        EXPECT_TRUE(entries.isEmpty());
        return;
    }
    ASSERT_EQ(entries, QStringList{QString::fromLatin1(c.Entry)});
    const SelectedCard card = ParseCardListEntry(entries[0]);
    EXPECT_EQ(card.CardBase, c.CardBase);
    EXPECT_EQ(card.CalBase, c.CalBase);
    EXPECT_EQ(card.Title, QString::fromLatin1(c.Title));
    // The entry holds the channel count, while the parsed card holds the zero-based last channel:
    // an entry ending in 16 gives 15.
    EXPECT_EQ(card.LastChannel, c.LastChannel);
}

// The entry pads both bases to four upper-case digits, so 0x00A0 appears as 00A0. The last three
// rows have identifiers that get no entry even though their bases are valid.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardListEntryTest,
    ::testing::Values(EntryCase{0x48F0, 0xE800, 0xE400, "BASE: E800:E400:16", 0xE800, 0xE400, "Vantor-16 Calibration", 15},
                      EntryCase{0x48E8, 0xd800, 0xd400, "BASE: D800:D400:8", 0xD800, 0xD400, "Vantor-8 Calibration", 7},
                      EntryCase{0x48E0, 0x00A0, 0x0F0B, "BASE: 00A0:0F0B:6", 0x00A0, 0x0F0B, "Vantor-6 Calibration", 5},
                      EntryCase{0x48D8, 0x1000, 0x2000, "BASE: 1000:2000:4", 0x1000, 0x2000, "Vantor-4 Calibration", 3},
                      EntryCase{0x48D0, 0xFFFF, 0x0000, "BASE: FFFF:0000:2", 0xFFFF, 0x0000, "Vantor-2 Calibration", 1},
                      EntryCase{0x48A8, 0xE800, 0xE400, nullptr, 0, 0, nullptr, 0},
                      EntryCase{0x48B0, 0xE800, 0xE400, nullptr, 0, 0, nullptr, 0},
                      EntryCase{0x0000, 0xE800, 0xE400, nullptr, 0, 0, nullptr, 0}));

TEST(CardListEntries, KeepTheDriversOrderAndSkipUnlistedIds)
{
    const std::vector<CardIds> cards{{0x48E8, 0xD800, 0xD400}, {0x48A8, 0xC800, 0xC400}, {0x48F0, 0xE800, 0xE400}};
    // Uses at(), so an index outside 0 to 2 throws instead of reading past the vector.
    const QStringList entries = CardListEntries(3, [&](int32_t i) { return cards.at(i); });
    EXPECT_EQ(entries, (QStringList{"BASE: D800:D400:8", "BASE: E800:E400:16"}));
}

TEST(CardListEntries, AskNothingWhenTheCountIsZeroOrNegative)
{
    // The last value is the smallest 32-bit integer, written as a difference because 2147483648
    // does not fit an int before the minus sign is applied.
    for (const int32_t count : {0, -1, -2147483647 - 1}) {
        int queries = 0;
        const QStringList entries = CardListEntries(count, [&](int32_t) {
            ++queries;
            return CardIds{0x48F0, 0xE800, 0xE400};
        });
        EXPECT_TRUE(entries.isEmpty()) << count;
        EXPECT_EQ(queries, 0) << count;
    }
}

TEST(ClientHeight, FollowsTheRowsOfFourChannels)
{
    const struct
    {
        // The height grows by 40 for each started row of four: 6 channels need two rows, so 233 +
        // 2 * 40 = 313, the same as for 8.
        int Channels, Height;
    } cases[] = {{2, 273}, {4, 273}, {6, 313}, {8, 313}, {16, 393}};
    for (const auto &c : cases)
        EXPECT_EQ(ClientHeight(c.Channels - 1), c.Height) << c.Channels << " channels";
}

} // namespace
