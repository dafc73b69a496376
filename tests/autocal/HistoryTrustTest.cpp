// What the history does with what it cannot trust: marks of runs that were cut off, planted
// links and special files, folders others own or can write, damaged blocks, another card's
// events; and what the next program is told after an interrupted run.
#include "Contains.h"
#include "HistoryFiles.h"
#include "HistoryMark.h"
#include "HistoryNotice.h"
#include "Restore.h"
#include "TempHistory.h"

#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const cardmodel::CardKey Card{0x48F0, 0xE800};
// 14:02 UTC, the time the interruption text below must show and the one used in the planted folder
// names.
const auto When = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours(14) +
                  std::chrono::minutes(2);
// Only has to differ from the user running the tests; the cases that hand files to this user run
// as root alone.
constexpr uid_t Nobody = 65534;

CalImage filled(uint8_t value)
{
    CalImage image;
    image.fill(value);
    return image;
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}


// Fixture for events in chosen states: closed() makes a finished one, markBy() puts a mark back to
// imitate a run that was cut off, and stateOf() asks the listing how it sees the event. All events
// share the time When, so their order comes from the sequence number alone.
class Trust : public TempHistory {
protected:
    // An event that ran to its end: block kept, mark gone.
    autocal::HistoryEntry closed(autocal::EntryKind kind, const CalImage &asFound)
    {
        const auto entry = autocal::beginEntry(Card, kind, asFound, When);
        autocal::settleEntry(entry);
        return entry;
    }
    static void markBy(const autocal::HistoryEntry &entry, const autocal::ProcessIdentity &process)
    {
        // Must come after settleEntry, which would remove the mark again. It replaces any mark
        // already there.
        writeFile(entry.folder / "in-progress", autocal::markText(process));
    }
    static autocal::ProcessIdentity gone()
    {
        autocal::ProcessIdentity process = autocal::thisProcess();
        process.startTicks += 1; // the same id, started at another time: a reused pid
        return process;
    }
    // Reads the listing anew on each call, so a test can change files in the folder and ask again.
    autocal::EntryState stateOf(const autocal::HistoryEntry &entry) const
    {
        for (const auto &listed : autocal::listEntries(Card))
            if (listed.folder == entry.folder)
                return listed.state;
        ADD_FAILURE() << entry.folder << " not listed";
        // Reached only after the failure has been recorded; the value merely lets the function
        // return.
        return autocal::EntryState::Closed;
    }
};

} // namespace

// ---- Runs that were cut off --------------------------------------------------------------------

TEST_F(Trust, MarkTellsARunningProcessFromOneThatIsGone)
{
    const autocal::ProcessIdentity self = autocal::thisProcess();
    // The cases below alter one field of this identity at a time. With an unset start time or boot
    // id they would prove nothing.
    ASSERT_GT(self.startTicks, 0u);
    ASSERT_FALSE(self.bootId.empty());
    EXPECT_TRUE(autocal::isRunning(self));

    struct Case {
        const char *name;
        std::function<std::string()> mark; // the mark's text; empty: no mark
        autocal::EntryState state;
    };
    const std::vector<Case> cases{
        {"this process", [&] { return autocal::markText(self); }, autocal::EntryState::Running},
        {"reused pid", [&] { return autocal::markText(gone()); }, autocal::EntryState::Interrupted},
        {"another boot",
         [&] {
             // Pid and start time can both recur after a reboot, so the boot id has to be compared
             // as well.
             auto process = self;
             process.bootId = "00000000-0000-0000-0000-000000000000";
             return autocal::markText(process);
         },
         autocal::EntryState::Interrupted},
        {"no such process",
         [&] {
             auto process = self;
             // Far above 4194304, the highest pid limit Linux allows, so no process can hold it.
             process.pid = 0x3fffffff;
             return autocal::markText(process);
         },
         autocal::EntryState::Interrupted},
        {"damaged mark", [] { return std::string("pid x\n"); }, autocal::EntryState::Interrupted},
        {"empty mark", [] { return std::string(); }, autocal::EntryState::Interrupted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = closed(autocal::EntryKind::Load, filled(1));
        // Empty text still creates a mark file, of zero bytes. An unreadable mark therefore counts
        // as a cut-off run, not as a finished one.
        writeFile(entry.folder / "in-progress", c.mark());
        EXPECT_EQ(stateOf(entry), c.state);
    }
}

TEST_F(Trust, RunWithoutItsRecordIsRecordMissingNotInterrupted)
{
    const auto run = closed(autocal::EntryKind::Auto, filled(1));
    EXPECT_EQ(stateOf(run), autocal::EntryState::RecordMissing);
    // An empty JSON object is enough to turn the state from RecordMissing to Closed.
    writeFile(run.folder / "record.json", "{}");
    EXPECT_EQ(stateOf(run), autocal::EntryState::Closed);
}

TEST_F(Trust, InterruptedRunIsToldUntilABlockReplacesIt)
{
    const CalImage found = filled(1), halfWritten = filled(7);
    const auto run = closed(autocal::EntryKind::Auto, found);
    // The event was made by this live process, so without another identity in the mark it would
    // count as running.
    markBy(run, gone());

    // Over the card now: told while it differs from what the run found.
    auto told = autocal::unresolvedInterruption(autocal::listEntries(Card), [&] { return halfWritten; });
    // ASSERT, because the result is dereferenced next.
    ASSERT_TRUE(told);
    EXPECT_EQ(told->folder, run.folder);
    // The callable supplies the block now on the card. If it equals the run's as-found block,
    // there is nothing to put right and no notice is given.
    EXPECT_FALSE(autocal::unresolvedInterruption(autocal::listEntries(Card), [&] { return found; })) << "nothing was written";
    EXPECT_EQ(autocal::interruptionText(*told, 0xE800),
              "The automatic calibration of card E800 started 2026-12-16 14:02 UTC was interrupted; the card may "
              "hold a partly written calibration.");
    EXPECT_EQ(autocal::restoreLastCommand(0xE800), "calib-cli restore E800 --last");

    // A verification after it does not put the block right; a restore does.
    closed(autocal::EntryKind::Verify, halfWritten);
    // The verification is the newer event and saw the same half-written block, yet the older
    // interruption is still told.
    EXPECT_TRUE(autocal::unresolvedInterruption(autocal::listEntries(Card), [&] { return halfWritten; }));
    std::vector<std::string> passedOver;
    // Given the block now on the card, this yields the event to undo and the block to write back:
    // the interrupted run, not the newer verification.
    const auto undo = autocal::lastChange(Card, halfWritten, passedOver);
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->entry.folder, run.folder);
    EXPECT_EQ(undo->block, found);
    closed(autocal::EntryKind::Restore, halfWritten);
    EXPECT_FALSE(autocal::unresolvedInterruption(autocal::listEntries(Card), [&] { return found; }));
}

// ---- Links, special files, folders of others -------------------------------------------------

TEST_F(Trust, PlantedLinksAreNeverFollowed)
{
    const fs::path elsewhere = dataHome() / "elsewhere";
    fs::create_directory(elsewhere);
    // A block of valid size, so that following a link to it would succeed and show up as an extra
    // event or as the wrong undo block.
    writeFile(elsewhere / "as-found.bin", std::string(256, '\xFF'));

    struct Case {
        const char *name;
        std::function<fs::path(const autocal::HistoryEntry &)> plant; // returns what was planted
    };
    const std::vector<Case> cases{
        {"event folder",
         [&](const autocal::HistoryEntry &e) {
             // Numbered above the real event, so if it were accepted it would head the listing and
             // be the first candidate for undo.
             const fs::path link = e.folder.parent_path() / "000009-20261216T140200Z-auto";
             fs::create_directory_symlink(elsewhere, link);
             return link;
         }},
        {"as-found.bin",
         [&](const autocal::HistoryEntry &e) {
             const fs::path event = e.folder.parent_path() / "000009-20261216T140200Z-auto";
             fs::create_directory(event);
             // The folder itself is private and well named, which leaves the link inside it as the
             // only reason for refusal.
             fs::permissions(event, fs::perms::owner_all);
             fs::create_symlink(elsewhere / "as-found.bin", event / "as-found.bin");
             return event / "as-found.bin";
         }},
        {"a pipe for a block",
         [&](const autocal::HistoryEntry &e) {
             const fs::path event = e.folder.parent_path() / "000009-20261216T140200Z-auto";
             fs::create_directory(event);
             fs::permissions(event, fs::perms::owner_all);
             // Opening a pipe for reading blocks until a writer comes, so a plain open would hang
             // here instead of failing.
             EXPECT_EQ(::mkfifo((event / "as-found.bin").c_str(), 0600), 0);
             return event / "as-found.bin";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases plant under the same event name, so each one starts without any history.
        fs::remove_all(autocal::historyRoot());
        const auto real = closed(autocal::EntryKind::Load, filled(1));
        const fs::path planted = c.plant(real);

        const autocal::HistoryListing history = autocal::readHistory(Card);
        ASSERT_EQ(history.entries.size(), 1u);
        EXPECT_EQ(history.entries[0].folder, real.folder);
        // Unlike folders with malformed names, which are skipped silently, a link or pipe posing
        // as an event is reported by its path.
        ASSERT_EQ(history.leftOut.size(), 1u);
        EXPECT_TRUE(contains(history.leftOut[0], planted.string())) << history.leftOut[0];
        std::vector<std::string> passedOver;
        const auto undo = autocal::lastChange(Card, filled(2), passedOver);
        ASSERT_TRUE(undo);
        // The block must come from the real event; following the planted link would give bytes of
        // 0xFF instead.
        EXPECT_EQ(undo->block, filled(1));
        // For a planted block file the event is the folder around it; for a planted folder link it
        // is the link itself.
        const fs::path event = planted.filename() == "as-found.bin" ? planted.parent_path() : planted;
        // Asking for such an event by name throws, whereas a path that is no event at all gives an
        // empty result.
        EXPECT_THROW(autocal::entryFromFolder(event), std::runtime_error);
    }
}

TEST_F(Trust, BlockFilesAreOpenedWithoutFollowingOrWaiting)
{
    const fs::path folder = dataHome();
    // The target does not exist, and the error has to name the link, not the missing target.
    fs::create_symlink(folder / "none", folder / "link");
    ::mkfifo((folder / "fifo").c_str(), 0600); // opening it to read would wait for a writer
    for (const char *name : {"link", "fifo"}) {
        try {
            autocal::readHistoryFile(folder / name, 256);
            ADD_FAILURE() << name << " read";
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(contains(e.what(), (folder / name).string())) << e.what();
        }
    }
}

TEST_F(Trust, UnsafeHistoryFoldersAreRefusedBeforeAnythingIsWritten)
{
    const bool root = ::geteuid() == 0;
    // Each case damages one folder of a good history, and the error must read as that folder's
    // path, a space and then the text in why.
    struct Case {
        const char *name;
        std::function<fs::path()> spoil; // spoils a folder, returns it
        const char *why;
        bool needsRoot;
    };
    const std::vector<Case> cases{
        {"world-writable root",
         [] {
             // Replaces the mode with 0777, while the next case adds only the group's write bit
             // and turns 0700 into 0720. Either one is enough for refusal.
             fs::permissions(autocal::historyRoot(), fs::perms::all);
             return autocal::historyRoot();
         },
         "can be written by other users", false},
        {"group-writable card folder",
         [] {
             fs::permissions(autocal::cardHistoryFolder(Card), fs::perms::group_write, fs::perm_options::add);
             return autocal::cardHistoryFolder(Card);
         },
         "can be written by other users", false},
        {"card folder linked to another card's",
         [] {
             // The target is a private, empty folder that would pass by itself, so only the link
             // can cause the refusal. It also shows whether anything was written through the link.
             const fs::path other = autocal::cardHistoryFolder({0x48E8, 0xD800});
             fs::create_directory(other);
             fs::permissions(other, fs::perms::owner_all);
             // The real folder has to go first, since a link cannot be created under a name that
             // exists.
             fs::remove_all(autocal::cardHistoryFolder(Card));
             fs::create_directory_symlink(other, autocal::cardHistoryFolder(Card));
             return autocal::cardHistoryFolder(Card);
         },
         "is a link", false},
        {"foreign-owned root",
         [] {
             EXPECT_EQ(::chown(autocal::historyRoot().c_str(), Nobody, Nobody), 0);
             return autocal::historyRoot();
         },
         "belongs to user", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue; // only root can give a folder away
        fs::remove_all(autocal::historyRoot());
        closed(autocal::EntryKind::Load, filled(1));
        const fs::path spoiled = c.spoil();
        // Reading and beginning an event must both refuse, with the same message.
        for (const auto &attempt : std::vector<std::function<void()>>{
                 [] { autocal::readHistory(Card); },
                 [] { autocal::beginEntry(Card, autocal::EntryKind::Auto, filled(2)); }}) {
            try {
                attempt();
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error &e) {
                EXPECT_TRUE(contains(e.what(), spoiled.string() + " " + c.why)) << e.what();
            }
        }
        // This folder exists only in the link case; in the others the first half of the condition
        // holds.
        const fs::path other = autocal::cardHistoryFolder({0x48E8, 0xD800});
        EXPECT_TRUE(!fs::exists(other) || fs::is_empty(other)) << "written through the link";
    }
}

TEST_F(Trust, EventsOfAnotherOwnerAreListedWithANote)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make an event of another user";
    const auto older = closed(autocal::EntryKind::Load, filled(1));
    const auto foreign = closed(autocal::EntryKind::Load, filled(3));
    // Only the folder changes owner; the block inside keeps its own, so the folder's owner decides
    // here.
    ASSERT_EQ(::chown(foreign.folder.c_str(), Nobody, Nobody), 0);

    const auto entries = autocal::listEntries(Card);
    ASSERT_EQ(entries.size(), 2u);
    // Newest first, so index 0 is the foreign event. It stays visible with its owner's name but is
    // not trusted.
    EXPECT_EQ(entries[0].otherOwner, autocal::userName(Nobody));
    EXPECT_FALSE(entries[0].trusted);
    EXPECT_TRUE(entries[1].otherOwner.empty());

    std::vector<std::string> passedOver;
    // Both events hold blocks that differ from filled(2), so only the owner makes undo skip the
    // newer one and fall back to the older, leaving one line that says why.
    const auto undo = autocal::lastChange(Card, filled(2), passedOver);
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->entry.folder, older.folder);
    ASSERT_EQ(passedOver.size(), 1u);
    EXPECT_TRUE(contains(passedOver[0], foreign.folder.string() + " was made by user")) << passedOver[0];
}

// ---- Damaged blocks, other cards ---------------------------------------------------------------

TEST_F(Trust, DamagedBlockIsPassedOverWithOneLine)
{
    const auto older = closed(autocal::EntryKind::Load, filled(1));
    const auto damaged = closed(autocal::EntryKind::Load, filled(3));
    // 100 bytes instead of 256. The event is newer than the good one, so undo meets it first and
    // has to go on past it.
    writeFile(damaged.folder / "as-found.bin", std::string(100, 'x'));

    std::vector<std::string> passedOver;
    const auto undo = autocal::lastChange(Card, filled(2), passedOver);
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->entry.folder, older.folder);
    ASSERT_EQ(passedOver.size(), 1u);
    EXPECT_TRUE(contains(passedOver[0], (damaged.folder / "as-found.bin").string())) << passedOver[0];
}

TEST_F(Trust, EventKnowsItsCard)
{
    const auto same = closed(autocal::EntryKind::Load, filled(1));
    const autocal::HistoryEntry other = autocal::beginEntry({0x48E8, 0xD800}, autocal::EntryKind::Load, filled(2));
    // Same device id as Card but another base: two cards of one model must still be told apart.
    const autocal::HistoryEntry sameModel = autocal::beginEntry({0x48F0, 0xE000}, autocal::EntryKind::Load, filled(2));
    // An empty result means that the event belongs to the given card.
    EXPECT_FALSE(autocal::otherCardOf(autocal::entryBlock(*autocal::entryFromFolder(same.folder)), Card));
    for (const auto &entry : {other, sameModel}) {
        // The entry is rebuilt from its folder path alone, so the card has to be recovered from
        // what is on disk and must match the key beginEntry was given.
        const auto card = autocal::otherCardOf(autocal::entryBlock(*autocal::entryFromFolder(entry.folder)), Card);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->cardBase, entry.card->cardBase);
        EXPECT_EQ(card->deviceId, entry.card->deviceId);
    }
}
