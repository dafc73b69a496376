// The history folders kept before the store: imported once, left in place, and any event
// written back out in the same form.
#include "DurableFile.h"
#include "HistoryFolders.h"
#include "HistoryMark.h"
#include "StoreBackend.h"

#include <cstdlib>
#include <future>

using namespace records;
namespace fs = std::filesystem;

namespace {

const autocal::CardKey FoldersCard{0x48F0, 0xE800};

CalImage filledBlock(uint8_t value)
{
    CalImage image{};
    image.fill(value);
    image[0] = 0;
    return image;
}

// The history and the store of one station: XDG_DATA_HOME in the test's own folder.
class HistoryFolders : public StoreBackend {
protected:
    void SetUp() override
    {
        StoreBackend::SetUp();
        if (IsSkipped())
            return;
        setenv("XDG_DATA_HOME", tempPath().c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    static void write(const fs::path &path, const std::string &text) { autocal::writeFileDurably(path, text); }

    // A history as older programs left it: an event from before sequence numbers, a closed
    // run with record and certificate, a load, a run that lost its record, a run cut off, and
    // one still running in this process.
    autocal::HistoryEntry makeHistory()
    {
        const fs::path cardFolder = autocal::cardHistoryFolder(FoldersCard);
        autocal::makePrivateFolders(cardFolder / "20251101T080000Z-verify");
        write(cardFolder / "20251101T080000Z-verify" / "as-found.bin", std::string(256, 'v'));
        write(cardFolder / "20251101T080000Z-verify" / "record.json", R"({"format": 1, "old": true})");

        const auto run = autocal::beginEntry(FoldersCard, autocal::EntryKind::Auto, filledBlock(1));
        autocal::keepAsLeft(run, filledBlock(2));
        autocal::settleEntry(run);
        write(run.folder / "record.json", R"({"format": 1})");
        write(run.folder / "certificate.pdf", std::string("%PDF\0bytes", 10));

        autocal::settleEntry(autocal::beginEntry(FoldersCard, autocal::EntryKind::Load, filledBlock(3)));
        autocal::settleEntry(autocal::beginEntry(FoldersCard, autocal::EntryKind::Verify, filledBlock(4)));

        const auto cutOff = autocal::beginEntry(FoldersCard, autocal::EntryKind::Restore, filledBlock(5));
        autocal::ProcessIdentity gone = autocal::thisProcess();
        gone.pid = 0x7fffffff;
        write(cutOff.folder / "in-progress", autocal::markText(gone));

        return autocal::beginEntry(FoldersCard, autocal::EntryKind::Auto, filledBlock(6));
    }
};

std::vector<std::pair<std::string, EventState>> kindsAndStates(const std::vector<Event> &events)
{
    std::vector<std::pair<std::string, EventState>> seen;
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        seen.emplace_back(it->kind, it->state);
    return seen;
}

} // namespace

TEST_P(HistoryFolders, ImportsEachEventOnceAndLeavesTheFolders)
{
    const auto running = makeHistory();
    auto store = Store::open(location());
    const ImportReport first = importHistory(*store);
    EXPECT_EQ(first.events, 5) << "the running event waits for a later import";
    EXPECT_TRUE(first.leftOut.empty());

    const CardKey key{thisStation(), FoldersCard.deviceId, FoldersCard.cardBase};
    const std::vector<std::pair<std::string, EventState>> imported{{"verify", EventState::Closed},
                                                                   {"auto", EventState::Closed},
                                                                   {"load", EventState::Closed},
                                                                   {"verify", EventState::RecordMissing},
                                                                   {"restore", EventState::Interrupted}};
    EXPECT_EQ(kindsAndStates(store->events(key)), imported) << "oldest first, in the history's order";
    const auto closedRun = store->event({key, 2});
    ASSERT_TRUE(closedRun);
    EXPECT_EQ(closedRun->timeUtc, autocal::listEntries(FoldersCard)[4].timeUtc);
    EXPECT_EQ(closedRun->asFound, filledBlock(1));
    EXPECT_EQ(closedRun->asLeft, filledBlock(2));
    EXPECT_EQ(closedRun->recordJson, R"({"format": 1})");
    EXPECT_EQ(closedRun->certificate, std::string("%PDF\0bytes", 10));

    EXPECT_EQ(importHistory(*store).events, 0) << "imported once";
    autocal::settleEntry(running);
    EXPECT_EQ(importHistory(*Store::open(location())).events, 1) << "the run that has settled since";
    EXPECT_EQ(store->events(key).size(), 6u);
    EXPECT_EQ(autocal::listEntries(FoldersCard).size(), 6u) << "the folders stay";
    EXPECT_TRUE(store->audit().empty());
}

// Two programs of one station opening the store at once: each folder is imported once.
TEST_P(HistoryFolders, TwoImportsAtOnceImportEachFolderOnce)
{
    autocal::settleEntry(makeHistory());
    Store::open(location());
    const auto import = [&] { return importHistory(*Store::open(location())).events; };
    auto first = std::async(std::launch::async, import);
    auto second = std::async(std::launch::async, import);
    EXPECT_EQ(first.get() + second.get(), 6);
    EXPECT_EQ(Store::open(location())->events({thisStation(), FoldersCard.deviceId, FoldersCard.cardBase}).size(), 6u);
}

// A store kept what a station imported under the station's name before it kept identities:
// those folders are the station's still, nothing of them is imported again, and once taken
// over they stay the station's under a new name too.
TEST_P(HistoryFolders, FoldersNotedUnderTheNameBeforeAreNotImportedAgain)
{
    autocal::settleEntry(makeHistory());
    auto store = Store::open(location());
    ASSERT_EQ(importHistory(*store).events, 6);
    tamper("INSERT INTO imported_folders (station, folder, card_id, event) "
           "SELECT station, folder, card_id, event FROM station_imports");
    tamper("DELETE FROM station_imports");
    for (const char *name : {"", "bench-renamed"}) {
        setenv("KORDEL_STATION", name, 1);
        const ImportReport again = importHistory(*store);
        EXPECT_EQ(again.events + again.completed, 0) << name;
    }
    unsetenv("KORDEL_STATION");
    EXPECT_EQ(store->events({thisStation(), FoldersCard.deviceId, FoldersCard.cardBase}).size(), 6u);
}

// An event exported into a history folder and imported into another store comes back whole.
TEST_P(HistoryFolders, ExportedEventReadsBackAsTheHistoryKeepsIt)
{
    auto store = Store::open(location());
    const CardInfo card{{thisStation(), FoldersCard.deviceId, FoldersCard.cardBase}, "Vantor-16", "", ""};
    const EventRef settled = store->begin(card, autocal::EntryKind::Auto, filledBlock(7));
    store->keepAsLeft(settled, filledBlock(8));
    store->settle(settled);
    store->keepRecord(settled, R"({"format": 1, "x": "é"})", std::string("%PDF\0\xff", 6));
    const EventRef open = store->begin(card, autocal::EntryKind::Restore, filledBlock(9));

    const fs::path cardFolder = autocal::cardHistoryFolder(FoldersCard);
    autocal::makePrivateFolders(cardFolder);
    const fs::path folder = exportEvent(*store->event(settled), cardFolder);
    EXPECT_EQ(folder.filename().string().substr(0, 7), "000001-");
    EXPECT_THROW(exportEvent(*store->event(settled), cardFolder), std::runtime_error) << "never over an existing folder";
    const auto entry = autocal::entryFromFolder(folder);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->state, autocal::EntryState::Closed);
    EXPECT_EQ(autocal::readAsFound(*entry), filledBlock(7));
    EXPECT_EQ(autocal::readAsLeft(*entry), filledBlock(8));
    const auto openEntry = autocal::entryFromFolder(exportEvent(*store->event(open), cardFolder));
    ASSERT_TRUE(openEntry);
    EXPECT_EQ(openEntry->state, autocal::EntryState::Running) << "an event that never settled says who writes it";

    autocal::settleEntry(*openEntry);
    auto other = Store::open(newStore());
    EXPECT_EQ(importHistory(*other).events, 2);
    const auto back = other->event(settled);
    ASSERT_TRUE(back);
    const auto original = store->event(settled);
    EXPECT_EQ(back->kind, original->kind);
    EXPECT_EQ(back->timeUtc, original->timeUtc);
    EXPECT_EQ(back->asFound, original->asFound);
    EXPECT_EQ(back->asLeft, original->asLeft);
    EXPECT_EQ(back->recordJson, original->recordJson);
    EXPECT_EQ(back->certificate, original->certificate);
    EXPECT_EQ(back->state, EventState::Closed);
}

// A run that lost its store part way: the begin went in as it happened, the rest stayed in the
// folder. The next import completes that event from its folder, and whichever program appends
// a step first, it is there once.
TEST_P(HistoryFolders, EventCopiedInPartIsCompletedOnce)
{
    auto store = Store::open(location());
    const auto run = autocal::beginEntry(FoldersCard, autocal::EntryKind::Auto, filledBlock(1));
    const auto earlier = autocal::beginEntry(FoldersCard, autocal::EntryKind::Load, filledBlock(9));
    ASSERT_TRUE(syncEvent(*store, *autocal::entryFromFolder(earlier.folder)));
    const ImportReport whileRunning = importHistory(*store);
    EXPECT_EQ(whileRunning.events + whileRunning.completed, 0) << "running events are left to their programs";
    EXPECT_EQ(whileRunning.waiting, std::vector<std::string>{notedName(run)}) << "the one not in the store";

    autocal::settleEntry(earlier);
    ASSERT_TRUE(syncEvent(*store, *autocal::entryFromFolder(run.folder)));
    autocal::keepAsLeft(run, filledBlock(2));
    autocal::settleEntry(run);
    write(run.folder / "record.json", R"({"format": 1})");
    write(run.folder / "certificate.pdf", "%PDF");

    const ImportReport later = importHistory(*store);
    EXPECT_EQ(later.events, 0);
    EXPECT_EQ(later.completed, 2) << "the load's settle, the run's as-left, settle and record";
    const CardKey key{thisStation(), FoldersCard.deviceId, FoldersCard.cardBase};
    const auto completed = store->event({key, 2});
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->kind, "auto");
    EXPECT_EQ(completed->state, EventState::Closed);
    EXPECT_EQ(completed->asLeft, filledBlock(2));
    EXPECT_EQ(completed->certificate, "%PDF");

    EXPECT_FALSE(syncEvent(*store, *autocal::entryFromFolder(run.folder))) << "the run's own program, late";
    store->settle({key, 2});
    EXPECT_EQ(importHistory(*store).completed, 0);
    std::vector<std::string> steps;
    for (const Row &row : store->rows(key))
        steps.push_back(std::to_string(row.event) + " " + stepText(row.step));
    EXPECT_EQ(steps, (std::vector<std::string>{"1 begin", "2 begin", "2 as-left", "2 settle", "2 record", "1 settle"}));
    EXPECT_TRUE(store->audit().empty());
}

INSTANTIATE_FOR_BOTH_STORES(HistoryFolders);
