/*
 * Exercises restoreBlock on an in-memory card and then the choice of block an entry offers for
 * putting back. Blocks are filled with a single value, 1 for what the card held and 2 for what is
 * written, so a comparison shows which side a block came from.
 */
#include "Restore.h"
#include "TempHistory.h"

namespace {

const cardmodel::CardKey Key{0x48E8, 0xD800};

// A card whose block keeps only the bytes below keep of each write, as a card with a
// failing calibration memory might.
class FakeCard : public autocal::CardAccess {
public:
    CalImage block{};
    int keep = CalBlockSize;

    CalImage readBlock() override { return block; }
    // Bytes from keep upwards stay as they were: with keep at 100, a card of 1s offered 2s holds
    // 100 twos and then ones. keep must not exceed CalBlockSize.
    void writeBlock(const CalImage &image) override { std::copy_n(image.begin(), keep, block.begin()); }
    int readRange(int) override { return 0; }
    void writeRange(int, int) override {}
    int readTrim(TCalMode, int, int) override { return 0; }
    void writeTrim(TCalMode, int, int, int) override {}
    void writeOutput(int, int) override {}
};

CalImage filled(uint8_t value)
{
    CalImage image;
    image.fill(value);
    return image;
}

} // namespace

using Restore = TempHistory;

TEST_F(Restore, KeepsTheCurrentBlockBeforeWriting)
{
    FakeCard card;
    card.block = filled(1);
    const auto backup = autocal::restoreBlock(card, Key, filled(2));
    EXPECT_EQ(card.block, filled(2));
    EXPECT_EQ(backup.kind, autocal::EntryKind::Restore);
    EXPECT_EQ(autocal::readAsFound(backup), filled(1));
    EXPECT_EQ(autocal::readAsLeft(backup), filled(2));
}

TEST_F(Restore, CardThatDoesNotKeepTheBlockIsReported)
{
    FakeCard card;
    card.block = filled(1);
    card.keep = 100;
    try {
        autocal::restoreBlock(card, Key, filled(2));
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        // The entry must outlive the error, since the message sends the reader to its folder for
        // the old block.
        const auto entries = autocal::listEntries(Key);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(std::string(e.what()).find(entries[0].folder.string()), std::string::npos) << e.what();
        EXPECT_EQ(autocal::readAsFound(entries[0]), filled(1));
        EXPECT_EQ(autocal::readAsLeft(entries[0]), card.block) << "what the card really holds";
    }
}

TEST_F(Restore, EntryBringsBackWhatItLeftElseWhatItFound)
{
    const auto load = autocal::beginEntry(Key, autocal::EntryKind::Load, filled(1));
    auto source = autocal::entryBlock(load);
    EXPECT_FALSE(source.asLeft);
    EXPECT_EQ(source.block, filled(1));
    // Until this call the entry has no as-left block, so entryBlock falls back to the as-found
    // one.
    autocal::keepAsLeft(load, filled(2));
    source = autocal::entryBlock(load);
    EXPECT_TRUE(source.asLeft);
    EXPECT_EQ(source.block, filled(2));
}
