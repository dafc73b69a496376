// The store changed behind the programs' back with sqlite3 or psql: audit names the rows.
#include "StoreBackend.h"

using namespace records;

namespace {

const CardInfo Tampered{{"bench-1", 0x48F0, 0xE800}, "Vantor-16", "", ""};
const CardInfo Untouched{{"bench-1", 0x48E8, 0xD800}, "Vantor-8", "", ""};

struct Tampering {
    const char *sql;         // on the card Tampered, whose id is 1
    std::vector<long> named; // the sequence numbers audit names
    const char *says;        // in the first finding
};

// Tampered: event 1 begins, keeps its block, settles, keeps its record (rows 1 to 4); event 2
// begins and settles (rows 5, 6). Untouched has one event of its own.
void fill(Store &store)
{
    CalImage block{};
    block.fill(0x5a);
    const EventRef first = store.begin(Tampered, autocal::EntryKind::Auto, block);
    store.keepAsLeft(first, block);
    store.settle(first);
    store.keepRecord(first, R"({"format": 1})", "%PDF-1.4");
    store.settle(store.begin(Tampered, autocal::EntryKind::Load, block));
    store.settle(store.begin(Untouched, autocal::EntryKind::Load, block));
}

using StoreAudit = StoreBackend;

} // namespace

TEST_P(StoreAudit, NamesEveryRowChangedInsertedOrRemoved)
{
    const std::vector<Tampering> cases{
        {"UPDATE events SET time_utc = '2020-01-01T00:00:00Z' WHERE card_id = 1 AND sequence = 2", {2},
         "row 2 (event 1, as-left) was changed"},
        {"UPDATE events SET certificate = NULL WHERE card_id = 1 AND step = 'record'", {4}, "row 4 (event 1, record) was changed"},
        {"UPDATE events SET kind = 'verify' WHERE card_id = 1 AND sequence = 5", {5}, "row 5 (event 2, begin) was changed"},
        {"DELETE FROM events WHERE card_id = 1 AND sequence = 3", {4}, "row 4 (event 1, record) follows row 2: row 3 was removed"},
        {"DELETE FROM events WHERE card_id = 1 AND event = 1", {5, 5}, "rows 1 to 4 were removed"},
        // A copy of the last row put after it, its hash copied along.
        {"INSERT INTO events SELECT card_id, 7, event, step, kind, time_utc, station, writer, record_json, as_found, "
         "as_left, certificate, previous_hash, hash FROM events WHERE card_id = 1 AND sequence = 6",
         {7, 7}, "row 7 (event 2, settle) was changed"},
        // The hash of a changed row carried over to the row after it.
        {"UPDATE events SET previous_hash = (SELECT hash FROM events WHERE card_id = 1 AND sequence = 4) "
         "WHERE card_id = 1 AND sequence = 6",
         {6, 6}, "row 6 (event 2, settle) was changed"},
    };
    for (const Tampering &tampering : cases) {
        SCOPED_TRACE(tampering.sql);
        const Location location = newStore();
        fill(*Store::open(location));
        ASSERT_TRUE(Store::open(location)->audit().empty());
        sql(location, tampering.sql);
        const auto findings = Store::open(location)->audit();
        std::vector<long> named;
        for (const Finding &finding : findings) {
            EXPECT_EQ(finding.card, Tampered.key) << finding.what;
            named.push_back(finding.sequence);
        }
        EXPECT_EQ(named, tampering.named);
        ASSERT_FALSE(findings.empty());
        EXPECT_NE(findings.front().what.find(tampering.says), std::string::npos) << findings.front().what;
    }
}

INSTANTIATE_FOR_BOTH_STORES(StoreAudit);
