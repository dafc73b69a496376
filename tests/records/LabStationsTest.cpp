// A lab's stations sharing one store: calib-cli run as separate programs, each with its own
// simulated card, history and station name, and the register of assets they leave.
#include "Assets.h"
#include "SampleRuns.h"
#include "StoreBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <fstream>

using namespace records;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class LabStations : public StoreBackend {
protected:
    // The environment of station name: a machine of its own with one card at E800.
    QProcessEnvironment station(const std::string &name)
    {
        const fs::path home = fs::path(tempPath()) / name;
        fs::create_directories(home / "sim");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const auto set = [&](const char *variable, const std::string &value) {
            environment.insert(QString::fromLatin1(variable), QString::fromStdString(value));
        };
        set("KORDEL_STATION", name);
        set("KORDEL_RECORDS", location().kind == Location::Kind::Sqlite ? location().file.string() : displayText(location()));
        set("XDG_DATA_HOME", (home / "data").string());
        set("XDG_CONFIG_HOME", (home / "config").string());
        set("VELDRV_SIM_CARDS", "48F0@E800:E400");
        set("VELDRV_SIM_DIR", (home / "sim").string());
        set("VELDRV_LOCK_DIR", home.string());
        return environment;
    }

    static void start(QProcess &process, const QProcessEnvironment &environment, const QStringList &arguments)
    {
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CALIB_CLI), arguments);
    }
    static Outcome finish(QProcess &process)
    {
        if (!process.waitForFinished(60000))
            return {};
        return {process.exitCode(), process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }
    Outcome run(const std::string &name, const QStringList &arguments)
    {
        QProcess process;
        start(process, station(name), arguments);
        return finish(process);
    }
};

} // namespace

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
    sql("UPDATE events SET kind = 'auto' WHERE station = 'bench-2' AND step = 'begin'");
    audit = run("office", {"audit"});
    EXPECT_EQ(audit.status, 1) << audit.out << audit.err;
    EXPECT_NE(audit.out.find("bench-2/E800:1: card E800 (device 48F0) on bench-2: row 1 (event 1, begin) was changed"),
              std::string::npos)
        << audit.out;
    EXPECT_EQ(audit.out.find("bench-1"), std::string::npos) << audit.out;
    audit = run("office", {"audit", "LAB-1"});
    EXPECT_EQ(audit.status, 0) << "the other asset's chain holds: " << audit.out;
}

// A store of the first schema gains the verdicts of the records it holds when it is migrated.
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
    sql("DROP TABLE verdicts");
    sql("DROP TABLE card_intervals");
    sql("DROP TABLE card_tags");
    sql("DELETE FROM schema_version WHERE version = 2");
    auto store = Store::open(location());
    const std::vector<Asset> all = assets(*store);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].lastVerdict, "pass");
    EXPECT_EQ(all[0].due, addInterval(all[0].lastVerdictUtc, DefaultInterval));
}

INSTANTIATE_FOR_BOTH_STORES(LabStations);
