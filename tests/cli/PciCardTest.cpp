// calib-cli on a real card, in a process whose driver library reads a fake sysfs tree: the card's
// PCI slot reaches what the user sees and the record of a run.
#include "Assets.h"
#include "Cli.h"
#include "FakeSysfs.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <sstream>

namespace {

// Set before the first call into the library, which chooses its backend once.
class PciEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        sysfs.addDevice("0000:03:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400));
        setenv("VELDRV_BACKEND", "pci", 1);
        setenv("VELDRV_SYSFS_ROOT", sysfs.root().c_str(), 1);
        setenv("VELDRV_PCI_VENDOR", "1a2b", 1);
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "VELDRV_LOCK_DIR"})
            setenv(name, home.path().c_str(), 1);
    }
    FakeSysfs sysfs;
    TempDir home;
};

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new PciEnvironment);

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome runCli(const std::vector<std::string> &args)
{
    std::istringstream in;
    std::ostringstream out, err;
    cli::Context context{in, out, err, false};
    const int status = cli::run(args, context);
    return {status, out.str(), err.str()};
}

TEST(RealCard, ListShowsItsSlotAfterTheModel)
{
    const Outcome outcome = runCli({"list"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "BASE: E800:E400:16  Vantor-16  0000:03:00.0  due now (never calibrated)\n");
}

// Nothing typed for the manual meter: the run stops, and its record still names the item.
TEST(RealCard, RecordOfARunNamesItsSlot)
{
    const Outcome outcome =
        runCli({"verify", "E800", "--meter", "manual", "--range", "0-5V", "--channels", "0", "--json"});
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out)).object();
    ASSERT_FALSE(record.isEmpty()) << outcome.out << outcome.err;
    EXPECT_EQ(record["card"].toObject()["pciSlot"], "0000:03:00.0");
}

// The store keeps the slot of the card: a run's event comes in through the import that
// `list` makes, and the tag finds the card's row with it.
TEST(RealCard, TheRecordsStoreKeepsItsSlot)
{
    runCli({"verify", "E800", "--meter", "manual", "--range", "0-5V", "--channels", "0"});
    ASSERT_EQ(runCli({"list"}).status, 0);
    const auto store = records::Store::open(records::configuredLocation());
    const std::vector<records::CardInfo> cards = store->cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].pciSlot, "0000:03:00.0");

    const Outcome tagged = runCli({"tag", "E800", "BENCH-PC7"});
    ASSERT_EQ(tagged.status, 0) << tagged.err;
    const records::Asset asset = records::findAsset(*store, "BENCH-PC7");
    EXPECT_EQ(asset.card.pciSlot, "0000:03:00.0");
    EXPECT_FALSE(records::assetEvents(*store, asset).empty()) << "the tag keeps the history imported";
}

} // namespace
