// A lab's stations sharing one store: calib-cli run as separate programs, each with its own
// simulated card, history and station name, and the register of assets they leave.
#include "Assets.h"
#include "LabStations.h"
#include "PdfText.h"
#include "Record.h"
#include "SampleRuns.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <fstream>

using namespace records;
namespace fs = std::filesystem;

// Two stations load a block onto their card and tag it at the same moment; a third sees both
// in its due list, and audit names the event changed behind the programs' back.
TEST_P(LabStations, ThirdStationSeesBothAndAuditNamesTheAlteredEvent)
{
    const fs::path block = fs::path(tempPath()) / "block.bin";
    std::ofstream(block, std::ios::binary) << std::string(256, '\x55');
    Store::open(location()); // made once, so that the stations meet an existing schema

    QProcess loads[2], tags[2];
    const std::string names[2]{"bench-1", "bench-2"};
    for (int i = 0; i < 2; ++i)
        start(loads[i], station(names[i]), {"load", "E800", QString::fromStdString(block.string()), "--yes"});
    for (int i = 0; i < 2; ++i) {
        const Outcome loaded = finish(loads[i]);
        ASSERT_EQ(loaded.status, 0) << loaded.out << loaded.err;
        start(tags[i], station(names[i]), {"tag", "E800", QString::fromStdString("LAB-" + std::to_string(i + 1))});
    }
    for (QProcess &tag : tags) {
        const Outcome tagged = finish(tag);
        ASSERT_EQ(tagged.status, 0) << tagged.out << tagged.err;
    }

    Outcome due = run("office", {"due", "--json"});
    ASSERT_EQ(due.status, 0) << due.err;
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(due.out)).array();
    ASSERT_EQ(list.size(), 2) << due.out;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i]["station"].toString().toStdString(), names[i]);
        EXPECT_EQ(list[i]["asset_tag"].toString().toStdString(), "LAB-" + std::to_string(i + 1));
        EXPECT_TRUE(list[i]["due"].isNull()) << "a load is no calibration: due now";
    }

    Outcome audit = run("office", {"audit"});
    EXPECT_EQ(audit.status, 0) << audit.out << audit.err;
    tamper("UPDATE events SET kind = 'auto' WHERE station = 'bench-2' AND step = 'begin'");
    audit = run("office", {"audit"});
    EXPECT_EQ(audit.status, 1) << audit.out << audit.err;
    EXPECT_NE(audit.out.find("bench-2/E800:1: card E800 (device 48F0) on bench-2: row 1 (event 1, begin) was changed"),
              std::string::npos)
        << audit.out;
    EXPECT_EQ(audit.out.find("bench-1"), std::string::npos) << audit.out;
    audit = run("office", {"audit", "LAB-1"});
    EXPECT_EQ(audit.status, 0) << "the other asset's chain holds: " << audit.out;
}

// A station named otherwise later, by KORDEL_STATION or by station rename, imports nothing of
// its history again: what it imported is kept under its machine, user and history. The rename
// is recorded, kept for the station's programs, and its asset's tag goes with it.
TEST_P(LabStations, ARenamedStationImportsNothingTwice)
{
    const fs::path block = fs::path(tempPath()) / "block.bin";
    std::ofstream(block, std::ios::binary) << std::string(256, '\x55');
    QProcessEnvironment bench = station("bench-1");
    const QStringList load{"load", "E800", QString::fromStdString(block.string()), "--yes"};
    for (const QStringList &arguments : {load, QStringList{"tag", "E800", "LAB-1"}}) {
        const Outcome outcome = run(bench, arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    }
    const auto count = [&](const char *table) { return sql(std::string("SELECT count(*) FROM ") + table); };
    const std::string events = count("events");

    bench.insert(QStringLiteral("KORDEL_STATION"), QStringLiteral("bench-1b"));
    Outcome due = run(bench, {"due"});
    ASSERT_EQ(due.status, 0) << due.err;
    EXPECT_EQ(count("events"), events) << "the history was uploaded again under the new name";
    EXPECT_EQ(count("station_imports"), "1\n");

    bench.insert(QStringLiteral("KORDEL_STATION"), QStringLiteral("bench-1"));
    const Outcome renamed = run(bench, {"station", "rename", "bench-9"});
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_NE(renamed.out.find("This station is bench-9 from now on (it was bench-1)"), std::string::npos) << renamed.out;
    EXPECT_NE(renamed.out.find("Asset tags carried over to its cards: LAB-1"), std::string::npos) << renamed.out;
    EXPECT_NE(renamed.out.find("KORDEL_STATION still names this station bench-1"), std::string::npos) << renamed.out;
    EXPECT_EQ(sql("SELECT old_name, new_name FROM station_renames"), "bench-1|bench-9\n");

    bench.remove(QStringLiteral("KORDEL_STATION"));
    const Outcome shown = run(bench, {"station"});
    EXPECT_EQ(shown.out.rfind("Station: bench-9 (from station/name in ", 0), 0u) << shown.out << shown.err;
    std::ofstream(block, std::ios::binary) << std::string(256, '\x66');
    const Outcome loaded = run(bench, load);
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    due = run(bench, {"due", "--json"});
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(due.out)).array();
    ASSERT_EQ(list.size(), 1) << due.out;
    EXPECT_EQ(list[0]["asset_tag"].toString(), "LAB-1");
    EXPECT_EQ(list[0]["station"].toString(), "bench-9");
    EXPECT_EQ(sql("SELECT station, count(*) FROM events GROUP BY station ORDER BY station"), "bench-1|3\nbench-9|3\n")
        << "the new load only";
    const Outcome audit = run(bench, {"audit", "LAB-1"});
    EXPECT_NE(audit.out.find("bench-1/E800:1"), std::string::npos) << "the asset keeps its history: " << audit.out;
}

// A calibration through the programs: its record and certificate carry the hash of the event's
// settle row as the store holds it and the due date from the asset's interval; audit shows the
// same hash at another station, and the certificate drawn again from the record prints it too.
TEST_P(LabStations, CertificateCarriesTheStoresSettleHashAndTheDueDate)
{
    ASSERT_EQ(run("bench-1", {"tag", "E800", "LAB-1"}).status, 0);
    ASSERT_EQ(run("bench-1", {"interval", "LAB-1", "6m"}).status, 0);
    const Outcome calibrated = calibrate(station("bench-1"));
    ASSERT_EQ(calibrated.status, 0) << calibrated.out << calibrated.err;

    const std::vector<Row> rows = Store::open(location())->rows({"bench-1", 0x48F0, 0xE800});
    const auto step = [&](Step wanted) {
        return *std::find_if(rows.begin(), rows.end(), [&](const Row &row) { return row.step == wanted; });
    };
    const Row begin = step(Step::Begin), settle = step(Step::Settle), record = step(Step::Record);
    const autocal::StoreSeal expected{"bench-1/E800:1", settle.hash, addInterval(begin.timeUtc, Interval{6, 'm'})};
    const fs::path folder = eventFolder("bench-1");
    EXPECT_EQ(autocal::readRecord(folder / "record.json").info.store, expected);
    EXPECT_EQ(autocal::parseRecordJson(*record.recordJson).info.store, expected) << "the store's copy is the record";

    const std::string printed = std::string("Records store event bench-1/E800:1; SHA-256 of its settle row: ") + settle.hash;
    EXPECT_TRUE(contains(squeezed(pdfText(folder / "certificate.pdf")), printed));
    EXPECT_TRUE(contains(squeezed(pdfText(folder / "certificate.pdf")), "Next due " + expected.nextDue));
    const fs::path again = fs::path(tempPath()) / "again.pdf";
    const Outcome report = run("bench-1", {"report", QString::fromStdString(folder.string()), "-o", QString::fromStdString(again.string())});
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_TRUE(contains(squeezed(pdfText(again)), printed));

    const Outcome audit = run("office", {"audit", "LAB-1"});
    EXPECT_EQ(audit.status, 0) << audit.out << audit.err;
    EXPECT_TRUE(contains(audit.out, "bench-1/E800:1  auto  " + begin.timeUtc + "  settle " + settle.hash)) << audit.out;
}

// A store that cannot be reached: the run goes on, and its certificate says so plainly,
// inventing neither a hash nor a due date.
TEST_P(LabStations, CertificateSaysSoWhenTheStoreWasNotReached)
{
    if (GetParam() == Backend::Postgresql)
        GTEST_SKIP() << "no store is reached: the backend plays no part";
    QProcessEnvironment environment = station("bench-1");
    environment.insert("KORDEL_RECORDS", "postgresql://kordel@127.0.0.1:1/records");
    const Outcome calibrated = calibrate(environment);
    ASSERT_EQ(calibrated.status, 0) << calibrated.out << calibrated.err;
    EXPECT_TRUE(contains(calibrated.err, "will be uploaded when the store is back")) << calibrated.err;

    const fs::path folder = eventFolder("bench-1");
    EXPECT_EQ(autocal::readRecord(folder / "record.json").info.store, autocal::StoreSeal{});
    const std::string text = squeezed(pdfText(folder / "certificate.pdf"));
    EXPECT_TRUE(contains(text, "Records store not reached when this certificate was issued: the event is kept on this "
                               "station for upload to the store, so no hash can be printed")) << text;
    EXPECT_TRUE(contains(text, "Next due not stated")) << text;
    EXPECT_FALSE(contains(text, "settle row")) << text;
}

// A store of the first schema gains the verdicts of the records it holds when it is migrated,
// and its register is chained.
TEST_P(LabStations, MigrationNotesTheVerdictsOfEarlierRecords)
{
    {
        auto store = Store::open(location());
        const CardInfo card{{"bench-1", 0x48F0, 0xE800}, "Vantor-16", "", ""};
        const EventRef event = store->begin(card, autocal::EntryKind::Auto, CalImage{});
        store->settle(event);
        const autocal::Record record = sample::passedRun();
        store->keepRecord(event, autocal::recordJson(record.result, record.info), "%PDF");
    }
    for (const char *table : {"signatories", "approvals", "lab_settings", "station_imports", "station_renames",
                              "register_chain", "verdicts", "card_intervals", "card_tags", "card_slots"})
        tamper(std::string("DROP TABLE ") + table);
    tamper("DELETE FROM schema_version WHERE version >= 2");
    auto store = Store::open(location());
    const std::vector<Asset> all = assets(*store);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].lastVerdict, "pass");
    EXPECT_EQ(all[0].due, addInterval(all[0].lastVerdictUtc, DefaultInterval));
    EXPECT_NE(store->migrationNote().find("now chains the 2 rows of its register kept before"), std::string::npos)
        << "the card and its verdict: " << store->migrationNote();
    EXPECT_TRUE(store->audit().empty());
    EXPECT_TRUE(Store::open(location())->migrationNote().empty()) << "said once";
}

// A store of schema 3 counted every pass; migrated, it notes each verdict again with its
// traceability, read from the records (older ones assessed from what they hold), so that a
// partial pass no longer renews the due date. The chain is not touched.
TEST_P(LabStations, MigrationCountsOnlyFullTraceablePasses)
{
    const auto olderRecord = [](const autocal::Record &record) {
        QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(
                                                       autocal::recordJson(record.result, record.info)))
                               .object();
        json.remove("traceability");
        return QJsonDocument(json).toJson().toStdString();
    };
    const CardInfo card{{"bench-1", 0x48F0, 0xE800}, "Vantor-16", "", ""};
    const auto now = std::chrono::system_clock::now();
    {
        auto store = Store::open(location());
        for (const auto &[daysAgo, record] : {std::pair{100, sample::passedRun()}, std::pair{50, sample::partialRun()}}) {
            const EventRef event =
                store->begin(card, autocal::EntryKind::Auto, CalImage{}, now - std::chrono::days(daysAgo));
            store->settle(event);
            store->keepRecord(event, olderRecord(record), "%PDF");
        }
    }
    for (const char *table : {"signatories", "approvals", "lab_settings", "station_imports", "station_renames",
                              "register_chain"})
        tamper(std::string("DROP TABLE ") + table);
    tamper("ALTER TABLE verdicts DROP COLUMN traceability");
    tamper("UPDATE verdicts SET verdict = 'pass'");
    tamper("DELETE FROM schema_version WHERE version >= 4");
    const std::string hashes = sql("SELECT hash FROM events ORDER BY card_id, sequence");
    auto store = Store::open(location());
    const std::vector<Asset> all = assets(*store);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].lastVerdict, "pass");
    EXPECT_EQ(all[0].lastTraceability, "partial");
    ASSERT_TRUE(all[0].lastPassUtc);
    EXPECT_LT(*all[0].lastPassUtc, all[0].lastVerdictUtc) << "the due date comes from the full pass before";
    EXPECT_EQ(all[0].due, addInterval(*all[0].lastPassUtc, DefaultInterval));
    EXPECT_EQ(sql("SELECT hash FROM events ORDER BY card_id, sequence"), hashes);
    EXPECT_TRUE(store->audit().empty());
}

INSTANTIATE_FOR_BOTH_STORES(LabStations);
