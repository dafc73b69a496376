// A card's drift on one range, from the records of all its events.
#include "Drift.h"
#include "SampleRuns.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace records;
using namespace std::chrono;

namespace {

// Each test writes events into its own new SQLite store and reads them back through drift(), so
// the expectations cover the whole path from stored record JSON to drift points.
class DriftOfACard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here also keeps the test body from running, so no test goes on with an
        // unopened store_.
        ASSERT_TRUE(dir_.isValid());
        Location location;
        location.file = dir_.filePath(QStringLiteral("records.sqlite")).toStdString();
        store_ = Store::open(location);
    }

    // An event of card daysAgo; with a record when recordJson is given.
    void event(int daysAgo, autocal::EntryKind kind, const std::optional<std::string> &recordJson)
    {
        // Events are numbered in the order of these calls, whatever daysAgo says, so the tests add
        // the oldest first to keep numbers and times in step.
        const EventRef ref = store_->begin(card_, kind, CalImage{}, system_clock::now() - days(daysAgo));
        store_->settle(ref);
        if (recordJson)
            store_->keepRecord(ref, *recordJson, "%PDF");
    }

    static std::string json(const autocal::Record &record) { return autocal::recordJson(record.result, record.info); }

    Drift driftOn(int range) { return drift(*store_, findAsset(*store_, "E800"), range); }

    const CardInfo card_{{thisStation(), 0x48F0, 0xE800}, "Vantor-16", "", ""};
    // Declared before store_, so it is destroyed after it: the store is gone before its folder is
    // removed.
    QTemporaryDir dir_;
    std::unique_ptr<Store> store_;
};

} // namespace

// Three years of a card: runs on two ranges, a load between them, a record that no longer
// reads, and a failed run that did not measure its last channels, under a wider limit.
TEST_F(DriftOfACard, TakesEachRunOfTheRangeOldestFirstAndSaysWhatItLeftOut)
{
    autocal::Record first = sample::passedRun();
    first.result.channels[0].minScale.asFoundError = 0.0002;
    autocal::Record current = sample::passedRun();
    current.result.spec.range = 6; // 4-20mA
    autocal::Record last = sample::failedRun();
    last.result.limit.value = 0.002;
    // Only the full-scale error goes; the minimum-scale one stays, so channel 0 still has a
    // half-filled point for this run.
    last.result.channels[0].fullScale.asFoundError.reset();

    event(1000, autocal::EntryKind::Auto, json(first));  // E800:1
    event(900, autocal::EntryKind::Load, std::nullopt);  // E800:2
    event(700, autocal::EntryKind::Verify, json(current)); // E800:3
    event(400, autocal::EntryKind::Verify, "{\"format\": ");  // E800:4
    event(10, autocal::EntryKind::Auto, json(last));     // E800:5

    // Of the five events, 1 and 5 count: 2 has no record, 3 is on range 6 and 4 is cut-off JSON.
    const Drift d = driftOn(5);
    ASSERT_EQ(d.runs.size(), 2u);
    EXPECT_EQ(d.runs[0].event, "E800:1");
    EXPECT_EQ(d.runs[1].event, "E800:5");
    EXPECT_LT(d.runs[0].timeUtc, d.runs[1].timeUtc);
    EXPECT_DOUBLE_EQ(d.runs[0].limit, 0.0012);
    EXPECT_DOUBLE_EQ(d.runs[1].limit, 0.002) << "each run keeps the limit it was judged against";

    ASSERT_EQ(d.channels.size(), first.result.channels.size());
    const std::vector<DriftPoint> &channel0 = d.channels.at(0);
    ASSERT_EQ(channel0.size(), 2u);
    EXPECT_EQ(channel0[0].run, 0u);
    // Compared exactly, so the error must come through the record's JSON without rounding.
    EXPECT_EQ(channel0[0].minScaleError, 0.0002);
    EXPECT_EQ(channel0[0].fullScaleError, first.result.channels[0].fullScale.asFoundError);
    EXPECT_EQ(channel0[1].run, 1u);
    EXPECT_FALSE(channel0[1].fullScaleError) << "not measured is nothing, never zero";
    const std::vector<DriftPoint> &channel15 = d.channels.at(15);
    // An unmeasured channel still gets a point for the run, with both errors empty.
    ASSERT_EQ(channel15.size(), 2u);
    EXPECT_TRUE(channel15[0].minScaleError);
    EXPECT_FALSE(channel15[1].minScaleError || channel15[1].fullScaleError) << "the failed run stopped before it";

    // Neither the load without a record nor the run on the other range is reported here.
    ASSERT_EQ(d.leftOut.size(), 1u);
    // rfind from position 0 tests the prefix only; the reason after it may vary.
    EXPECT_EQ(d.leftOut[0].rfind("the record of E800:4 is left out: ", 0), 0u) << d.leftOut[0];
    // Range 5 has two runs but is listed once.
    EXPECT_EQ(d.ranges, (std::vector<int>{5, 6}));
}

TEST_F(DriftOfACard, ARangeWithoutRunsIsEmptyButNamesTheRangesThatHaveThem)
{
    event(30, autocal::EntryKind::Auto, json(sample::passedRun()));
    event(20, autocal::EntryKind::Load, std::nullopt);
    const Drift d = driftOn(0);
    EXPECT_TRUE(d.runs.empty());
    EXPECT_TRUE(d.channels.empty());
    // A load has no record to lose, so it is not named as left out.
    EXPECT_TRUE(d.leftOut.empty());
    EXPECT_EQ(d.ranges, (std::vector<int>{5}));
}
