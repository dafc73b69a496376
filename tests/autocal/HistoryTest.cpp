/*
 * Checks how the calibration history is kept on disk and read back. Each test works below a data
 * folder from the TempHistory fixture: beginEntry creates an event folder holding the as-found
 * block, settleEntry and keepAsLeft finish it, and the listing and reading functions must then
 * find the same events again. Card and When are fixed, so folder names can be compared as literal
 * text, and blocks with different seeds show which event was read. The later tests put foreign
 * names, blocks of wrong size or an obstructing file in the way.
 */
#include "History.h"
#include "TempHistory.h"

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace std::chrono;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const cardmodel::CardKey Card{0x48F0, 0xE800};
// system_clock counts in UTC, so this instant appears in folder names as 20261216T070102Z whatever
// time zone the test machine uses.
const system_clock::time_point When = sys_days{2026y / 12 / 16} + 7h + 1min + 2s;

// Byte i is seed + 7i modulo 256, so patterned(3) starts 3, 10, 17. Two seeds differ at every
// position, which makes a mixed-up or shifted block show.
CalImage patterned(uint8_t seed)
{
    CalImage image{};
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(seed + i * 7);
    return image;
}

unsigned modeOf(const fs::path &path)
{
    // Zero-initialised so that a failed stat, which is recorded but does not end the test, returns
    // mode 0 and also misses the expected 0700.
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Keeps the listing's order, so one comparison checks both which events are present and how they
// are sorted.
std::vector<std::string> names(const std::vector<autocal::HistoryEntry> &entries)
{
    std::vector<std::string> result;
    for (const auto &e : entries)
        result.push_back(e.folder.filename().string());
    return result;
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    // The stream is a temporary: it closes at the end of the statement, so the bytes are in the
    // file before the next call reads it. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

using History = TempHistory;

TEST_F(History, EntryKeepsAsFoundInAPrivateFolderNamedByUtcTimeAndKind)
{
    const auto asFound = patterned(3);
    const auto entry = autocal::beginEntry(Card, autocal::EntryKind::Auto, asFound, When);

    const fs::path root = dataHome() / "kordel-cards" / "history";
    EXPECT_EQ(autocal::historyRoot(), root);
    EXPECT_EQ(entry.folder, root / "48F0-E800" / "000001-20261216T070102Z-auto");
    EXPECT_EQ(entry.kind, autocal::EntryKind::Auto);
    EXPECT_EQ(entry.timeUtc, "2026-12-16T07:01:02Z");
    EXPECT_EQ(entry.sequence, 1);
    // Every level that beginEntry creates must be private, not just the innermost folder.
    for (const auto &folder : {dataHome() / "kordel-cards", root, root / "48F0-E800", entry.folder})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    EXPECT_EQ(fs::file_size(entry.folder / "as-found.bin"), 256u);
    EXPECT_EQ(autocal::readAsFound(entry), asFound);
    // A block that was not kept gives an empty result; only a damaged one throws, as tested
    // further down.
    EXPECT_FALSE(autocal::readAsLeft(entry));
    // Nothing half-written stays behind; the mark says a run may be writing the card.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.folder), fs::directory_iterator()), 2);
    EXPECT_EQ(autocal::listEntries(Card).at(0).state, autocal::EntryState::Running);
    // Settling removes the mark, which leaves as-found.bin as the single file.
    autocal::settleEntry(entry);
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.folder), fs::directory_iterator()), 1);

    const auto asLeft = patterned(99);
    autocal::keepAsLeft(entry, asLeft);
    EXPECT_EQ(autocal::readAsLeft(entry), asLeft);
    EXPECT_EQ(autocal::readAsFound(entry), asFound);
}

TEST_F(History, CardFolderNamesDeviceAndBaseInHex)
{
    // Device and base are padded to four digits (0D80), but a longer device id such as 12345 is
    // not cut.
    EXPECT_EQ(autocal::cardHistoryFolder({0x48E8, 0x0D80}).filename(), "48E8-0D80");
    EXPECT_EQ(autocal::cardHistoryFolder({0x12345, 0xE800}).filename(), "12345-E800");
}

TEST_F(History, RelativeDataHomeIsIgnored)
{
    setenv("XDG_DATA_HOME", "relative/share", 1);
    const char *home = std::getenv("HOME");
    // Must stop the test here, because building a path from a null pointer is undefined.
    ASSERT_TRUE(home);
    EXPECT_EQ(autocal::historyRoot(), fs::path(home) / ".local/share/kordel-cards/history");
}

TEST_F(History, ListingFollowsTheSequenceWhateverTheClockSaid)
{
    // Kept before events had sequence numbers: ordered by their names' times, before every
    // numbered event.
    const fs::path cardFolder = autocal::cardHistoryFolder(Card);
    for (const char *name : {"20261215T070102Z-auto", "20261215T070102Z-restore-2", "20261214T000000Z-load"}) {
        fs::create_directories(cardFolder / name);
        // create_directories leaves modes to the umask. They are set to 0700 here and on both
        // parents below, because folders that others can write are refused.
        fs::permissions(cardFolder / name, fs::perms::owner_all);
        writeFile(cardFolder / name / "as-found.bin", std::string(256, '\0'));
    }
    fs::permissions(cardFolder, fs::perms::owner_all);
    fs::permissions(cardFolder.parent_path(), fs::perms::owner_all);
    autocal::beginEntry(Card, autocal::EntryKind::Verify, patterned(1), When);
    autocal::beginEntry(Card, autocal::EntryKind::Load, patterned(2), When + 24h);
    autocal::beginEntry(Card, autocal::EntryKind::Auto, patterned(3), When - 48h); // the clock set back
    autocal::beginEntry(Card, autocal::EntryKind::Restore, patterned(4), When - 48h);

    const auto entries = autocal::listEntries(Card);
    // Newest first: 4 down to 1 by sequence although 3 and 4 carry the earliest times of the
    // numbered events, then the unnumbered ones by time. Within the same second, the name ending
    // in -2 counts as the later one.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"000004-20261214T070102Z-restore",
                                                        "000003-20261214T070102Z-auto", "000002-20261217T070102Z-load",
                                                        "000001-20261216T070102Z-verify", "20261215T070102Z-restore-2",
                                                        "20261215T070102Z-auto", "20261214T000000Z-load"}));
    EXPECT_EQ(autocal::readAsFound(entries[1]), patterned(3));
    EXPECT_EQ(entries[1].timeUtc, "2026-12-14T07:01:02Z");
    // Index 5 is an unnumbered event, which reports sequence 0.
    EXPECT_EQ(entries[5].sequence, 0);
}

TEST_F(History, ListingSkipsWhatIsNoEvent)
{
    autocal::beginEntry(Card, autocal::EntryKind::Verify, patterned(1), When);
    const fs::path cardFolder = autocal::cardHistoryFolder(Card);

    // Things a person or a crash may leave in the card's folder.
    for (const char *name : {"notes", "20261216T070102Z", "20261216T070102Z-frobnicate", "20261216T070102Z-auto-0",
                             "2026-12-16T070102Z-auto", "20261216T070102Z-auto-x", "x20261216T070102Z-auto",
                             "000009-20261216T070102Z-auto-2"}) {
        fs::create_directory(cardFolder / name);
        // A block of the right size in each folder leaves the name as the only reason to skip it.
        writeFile(cardFolder / name / "as-found.bin", std::string(256, '\0'));
    }
    fs::create_directory(cardFolder / "20261220T000000Z-auto"); // begun, as-found never written
    writeFile(cardFolder / "20261221T000000Z-load", std::string(256, '\0')); // a file, not a folder

    const autocal::HistoryListing history = autocal::readHistory(Card);
    EXPECT_EQ(names(history.entries), (std::vector<std::string>{"000001-20261216T070102Z-verify"}));
    // These are skipped silently, not reported. The message after << is evaluated only on failure,
    // so front() is not called on an empty list.
    EXPECT_TRUE(history.leftOut.empty()) << history.leftOut.front();
}

TEST_F(History, CardWithoutHistoryListsNothing)
{
    EXPECT_TRUE(autocal::listEntries(Card).empty());
}

TEST_F(History, EntryFromFolderReadsTheName)
{
    const auto made = autocal::beginEntry(Card, autocal::EntryKind::Restore, patterned(1), When);
    auto found = autocal::entryFromFolder(made.folder);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, autocal::EntryKind::Restore);
    EXPECT_EQ(found->timeUtc, "2026-12-16T07:01:02Z");
    EXPECT_EQ(autocal::readAsFound(*found), patterned(1));
    // With a trailing slash, filename() of the path is empty, yet the event must still be
    // recognised.
    found = autocal::entryFromFolder(made.folder.string() + "/");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, autocal::EntryKind::Restore);

    EXPECT_FALSE(autocal::entryFromFolder(made.folder.parent_path()));
    EXPECT_FALSE(autocal::entryFromFolder(made.folder / "as-found.bin"));
    EXPECT_FALSE(autocal::entryFromFolder(dataHome() / "20261216T070102Z-auto")); // not there
}

TEST_F(History, DamagedBlocksAreRefusedNamingTheFile)
{
    const auto entry = autocal::beginEntry(Card, autocal::EntryKind::Auto, patterned(1), When);
    // One byte short, one byte long and empty: only exactly 256 bytes make a block.
    for (const std::string &bytes : {std::string(255, 'a'), std::string(257, 'a'), std::string()}) {
        writeFile(entry.folder / "as-left.bin", bytes);
        try {
            autocal::readAsLeft(entry);
            ADD_FAILURE() << bytes.size() << " bytes accepted";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("as-left.bin"), std::string::npos) << e.what();
        }
    }
}

TEST_F(History, UnwritableHistoryThrowsNamingThePath)
{
    // A plain file where the folder belongs makes creation fail even for root, whom permission
    // bits would not stop.
    writeFile(dataHome() / "kordel-cards", "in the way");
    try {
        autocal::beginEntry(Card, autocal::EntryKind::Auto, patterned(1), When);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("kordel-cards"), std::string::npos) << e.what();
    }
}
