// The store changed behind the programs' back with sqlite3 or psql, past its append-only
// triggers: audit names the rows of the cards' chains and of the register.
#include "Assets.h"
#include "Connection.h"
#include "Record.h"
#include "SampleRuns.h"
#include "StoreBackend.h"

using namespace records;

namespace {

const CardInfo Tampered{{"bench-1", 0x48F0, 0xE800}, "Vantor-16", "", ""};
const CardInfo Untouched{{"bench-1", 0x48E8, 0xD800}, "Vantor-8", "", ""};

struct Tampering {
    const char *sql;         // on the card Tampered, whose id is 1
    std::vector<long> named; // the sequence numbers audit names (0: a verdict of the register)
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

// The register of Tampered (card_id 1): its card row, the verdict of its calibration (a fail),
// an asset tag, an interval and a slot it moved to; Untouched (card_id 2) has its card row.
// Register entries 1 to 5 are the schema's versions, then: 6 card 1, 7 its verdict, 8 its tag,
// 9 its interval, 10 its slot, 11 card 2.
void fillRegister(Store &store)
{
    CardInfo card = Tampered;
    card.pciSlot = "0000:03:00.0";
    const EventRef calibration = store.begin(card, autocal::EntryKind::Auto, CalImage{});
    store.settle(calibration);
    const autocal::Record record = sample::failedRun();
    store.keepRecord(calibration, autocal::recordJson(record.result, record.info), "%PDF");
    assignTag(store, card, "LAB-1", false);
    setInterval(store, findAsset(store, "LAB-1"), Interval{6, 'm'});
    card.pciSlot = "0000:04:00.0";
    store.settle(store.begin(card, autocal::EntryKind::Load, CalImage{}));
    store.settle(store.begin(Untouched, autocal::EntryKind::Load, CalImage{}));
}

struct RegisterTampering {
    const char *sql;
    std::vector<const char *> says; // each in a finding of its own: the chain's entries, rows, verdicts
};

using StoreAudit = StoreBackend;

} // namespace

TEST_P(StoreAudit, NamesEveryRegisterRowChangedInsertedOrRemoved)
{
    const std::vector<RegisterTampering> cases{
        {"UPDATE verdicts SET verdict = 'pass'",
         {"verdicts row card_id 1, event 1 was changed: its content does not match the hash register entry 9 holds",
          "verdicts row card_id 1, event 1 is not what its record says: verdict pass where the record says fail"}},
        // Due ten years after the last pass.
        {"INSERT INTO card_intervals (card_id, calibration_interval, time_utc, station) "
         "VALUES (1, '10y', '2026-12-18T00:00:00Z', 'bench-1')",
         {"card_intervals row interval_id 2 was inserted: no register entry holds it"}},
        {"DELETE FROM card_tags", {"card_tags row tag_id 1 was removed: register entry 10 holds it"}},
        {"DELETE FROM card_slots", {"card_slots row slot_id 1 was removed: register entry 12 holds it"}},
        {"UPDATE cards SET model = 'Vantor-8' WHERE card_id = 1", {"cards row card_id 1 was changed"}},
        {"UPDATE schema_version SET applied_utc = '2020-01-01T00:00:00Z' WHERE version = 5",
         {"schema_version row version 5 was changed"}},
        // A verdict for the load, which has no record, as though it had passed.
        {"INSERT INTO verdicts (card_id, event, kind, time_utc, verdict, traceability) "
         "VALUES (1, 2, 'auto', '2026-12-18T00:00:00Z', 'pass', 'full traceable')",
         {"verdicts row card_id 1, event 2 was inserted", "verdicts row card_id 1, event 2 summarises no record"}},
        // A folder noted as imported, which its station would then never upload; a rename never made.
        {"INSERT INTO station_imports (machine, login, history, folder, card_id, event, station, time_utc) "
         "VALUES ('m', 'ann', '/h', '48F0-E800/000009-20261218T000000Z-load', 1, 2, 'bench-1', '2026-12-18T00:00:00Z')",
         {"station_imports row machine m, login ann, history /h, folder 48F0-E800/000009-20261218T000000Z-load was "
          "inserted: no register entry holds it"}},
        {"INSERT INTO station_renames (machine, login, history, old_name, new_name, time_utc) "
         "VALUES ('m', 'ann', '/h', 'bench-1', 'bench-2', '2026-12-18T00:00:00Z')",
         {"station_renames row rename_id 1 was inserted: no register entry holds it"}},
        // The interval's entry taken out of the chain: the row is left without one.
        {"DELETE FROM register_chain WHERE sequence = 11",
         {"register entry 12 follows entry 10: entry 11 was removed", "card_intervals row interval_id 1 was inserted"}},
        // An entry rewritten to hold a changed row's hash.
        {"UPDATE register_chain SET row_hash = 'feed' WHERE sequence = 10",
         {"register entry 10 was changed: its content does not match its hash", "card_tags row tag_id 1 was changed"}},
    };
    for (const RegisterTampering &tampering : cases) {
        SCOPED_TRACE(tampering.sql);
        const Location location = newStore();
        fillRegister(*Store::open(location));
        ASSERT_TRUE(Store::open(location)->audit().empty());
        tamper(location, tampering.sql);
        const auto findings = Store::open(location)->audit();
        std::string lines;
        for (const Finding &finding : findings) {
            lines += finding.what + "\n";
            EXPECT_EQ(finding.table, "register") << finding.what;
            EXPECT_TRUE(finding.card == Tampered.key || finding.card.station.empty()) << finding.what;
        }
        ASSERT_EQ(findings.size(), tampering.says.size()) << lines;
        for (size_t i = 0; i < findings.size(); ++i)
            EXPECT_NE(findings[i].what.find(tampering.says[i]), std::string::npos) << lines;
    }
}

// Neither the programs nor anyone else with their connection changes or removes a row.
TEST_P(StoreAudit, EveryTableRefusesUpdateAndDelete)
{
    fillRegister(*Store::open(location()));
    auto store = Store::open(location());
    // Each table with a column of its own to set.
    const std::vector<std::pair<std::string, std::string>> tables{
        {"events", "station"},     {"cards", "model"},        {"card_tags", "tag"},
        {"card_intervals", "station"}, {"card_slots", "station"}, {"verdicts", "verdict"},
        {"register_chain", "hash"}, {"schema_version", "applied_utc"}};
    for (const auto &[table, column] : tables) {
        for (const std::string &sql : {"UPDATE " + table + " SET " + column + " = " + column, "DELETE FROM " + table}) {
            SCOPED_TRACE(sql);
            try {
                store->connection().run(QString::fromStdString(sql));
                ADD_FAILURE() << "taken";
            } catch (const StoreError &error) {
                EXPECT_NE(std::string(error.what()).find("rows of the records store are never changed or removed"),
                          std::string::npos)
                    << error.what();
            }
        }
    }
    EXPECT_TRUE(store->audit().empty());
}

TEST_P(StoreAudit, NamesEveryRowChangedInsertedOrRemoved)
{
    const std::vector<Tampering> cases{
        {"UPDATE events SET time_utc = '2020-01-01T00:00:00Z' WHERE card_id = 1 AND sequence = 2", {2},
         "row 2 (event 1, as-left) was changed"},
        {"UPDATE events SET certificate = NULL WHERE card_id = 1 AND step = 'record'", {4}, "row 4 (event 1, record) was changed"},
        {"UPDATE events SET kind = 'verify' WHERE card_id = 1 AND sequence = 5", {5}, "row 5 (event 2, begin) was changed"},
        {"DELETE FROM events WHERE card_id = 1 AND sequence = 3", {4}, "row 4 (event 1, record) follows row 2: row 3 was removed"},
        // The register's verdict of event 1 is left without its record.
        {"DELETE FROM events WHERE card_id = 1 AND event = 1", {5, 5, 0}, "rows 1 to 4 were removed"},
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
        tamper(location, tampering.sql);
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
