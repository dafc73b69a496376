// Real cards as the programs and the technician reach them: the six operations the programs
// call, through the library loaded afresh under VELDRV_BACKEND=pci, and veldrv-sim list and
// dump on the same fake sysfs tree.
#include "veldrv.h"

#include "ChildProcess.h"
#include "FakeSysfs.h"
#include "LoadedDriver.h"
#include "VeldrvSim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

// Runs the driver against two fake PCI cards in a sysfs tree, first through the loaded library and
// then through the veldrv-sim tool. SetUp builds the tree and sets the environment, and the
// library is loaded only when a test calls library(), so a test that changes a variable must do so
// before that call. Port writes are checked by reading the fake port files back, and tool runs by
// their exit code and the text in out and err.
class PciRealCards : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The higher address is added first on purpose: tests that find 0000:03:00.0 at index 0
        // then show that cards are sorted by address, not by order of creation.
        sysfs.addDevice("0000:04:00.0", "0x1a2b", "0x48e8", cardBars(0xD800, 0xD400));
        sysfs.addDevice("0000:03:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400));
        setenv("VELDRV_BACKEND", "pci", 1);
        setenv("VELDRV_SYSFS_ROOT", sysfs.root().c_str(), 1);
        setenv("VELDRV_PCI_VENDOR", "1a2b", 1);
        // A value inherited from the shell would otherwise reach the library, and some tests count
        // the lines on standard error.
        unsetenv("VELDRV_TRACE");
    }

    void TearDown() override
    {
        for (const char *name : {"VELDRV_BACKEND", "VELDRV_SYSFS_ROOT", "VELDRV_PCI_VENDOR"})
            unsetenv(name);
    }

    // The library, loaded for this test alone so that it reads the environment set here.
    const DriverApi &library() { return m_library.load(); }

    // Both streams are emptied first, so they hold the last run alone; a test that compares two
    // runs must copy out in between.
    int runTool(std::vector<std::string> args)
    {
        out.str("");
        err.str("");
        // The stop flag is already raised, so a command that waits for it has nothing to wait for.
        const volatile std::sig_atomic_t stop = 1;
        return veldrv::runVeldrvSim(args, out, err, false, stop);
    }

    FakeSysfs sysfs;
    std::ostringstream out, err;

private:
    // Declared last and so destroyed first, while the fake tree still exists.
    LoadedDriver m_library;
};

TEST_F(PciRealCards, TheProgramsOperationsReachTheCardsThroughTheirPortFiles)
{
    const DriverApi &api = library();
    ASSERT_EQ(api.GetNumCards(), 2);
    uint32_t deviceId = 0, base = 0, bar3Base = 0;
    EXPECT_NE(api.QueryCardInfo(0, &deviceId, &base, nullptr, nullptr), 0u);
    EXPECT_EQ(deviceId, 0x48F0u) << "0000:03:00.0 comes first";
    EXPECT_EQ(base, 0xE800u);
    EXPECT_NE(api.QueryBARBase(0, 3, &bar3Base), 0u);
    EXPECT_EQ(bar3Base, 0xE400u);
    // With two cards the valid indexes are 0 and 1; index 2 is answered with 0, the failure value.
    EXPECT_EQ(api.QueryCardInfo(2, &deviceId, &base, nullptr, nullptr), 0u);

    // No card index is passed: the port number alone selects card and BAR. 0xE40F is offset 0x0F
    // in the BAR 3 that starts at 0xE400.
    EXPECT_EQ(api.InPortB(0xE40F), FakeSysfs::patternByte(3, 0x0F));
    api.OutPortB(0xD4F2, 0x06);
    api.OutPort(0xE806, 0xBEEF);
    const std::string calibration = readFile(sysfs.portFile("0000:04:00.0", 3));
    EXPECT_EQ(static_cast<uint8_t>(calibration[0xF2]), 0x06);
    const std::string registers = readFile(sysfs.portFile("0000:03:00.0", 2));
    // The word goes out low byte first, so 0xBEEF at 0xE806 puts EF at offset 6 and BE at 7.
    // Without the casts a signed char would compare as a negative number.
    EXPECT_EQ(static_cast<uint8_t>(registers[6]), 0xEF);
    EXPECT_EQ(static_cast<uint8_t>(registers[7]), 0xBE);
    EXPECT_EQ(api.InPortB(0xE900), 0xFF);
}

TEST_F(PciRealCards, EachCardNamesItsSlot)
{
    const DriverApi &api = library();
    char slot[16] = "untouched";
    // The result is the size needed, 12 characters and the terminator, whatever the size of the
    // buffer.
    EXPECT_EQ(api.veldrv_card_slot(1, slot, sizeof slot), 13u);
    EXPECT_STREQ(slot, "0000:04:00.0");
    EXPECT_EQ(api.veldrv_card_slot(0, slot, sizeof slot), 13u);
    EXPECT_STREQ(slot, "0000:03:00.0");

    // Five bytes hold four characters and the terminator. The result is still 13, so a caller can
    // tell that the name was cut.
    char cut[8] = "xxxxxxx";
    EXPECT_EQ(api.veldrv_card_slot(0, cut, 5), 13u);
    EXPECT_STREQ(cut, "0000") << "cut short and terminated";
    EXPECT_EQ(api.veldrv_card_slot(0, nullptr, 0), 13u) << "the size alone";

    // The buffer is filled again because the calls above overwrote it; the last check then shows
    // that a bad index writes nothing.
    std::strcpy(slot, "untouched");
    for (const int32_t card : {-1, 2})
        EXPECT_EQ(api.veldrv_card_slot(card, slot, sizeof slot), 0u) << card;
    EXPECT_STREQ(slot, "untouched");
}

TEST_F(PciRealCards, WithoutTheVendorTheLibraryHasNoCardsAndSaysWhy)
{
    unsetenv("VELDRV_PCI_VENDOR");
    // The capture must start before library(), or text written during loading would be missed.
    StderrCapture capture;
    EXPECT_EQ(library().GetNumCards(), 0);
    const std::string said = capture.text();
    EXPECT_NE(said.find("VELDRV_PCI_VENDOR is not set"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// The port files of a card as the kernel leaves them before the udev rule is set up: a user
// may not open them. As root, whom no mode stops, the library runs as another user.
TEST_F(PciRealCards, MessagesSayWhyTheProgramsCannotUseACardAndWhatToDo)
{
    namespace fs = std::filesystem;
    for (int bar : {1, 2, 3}) {
        fs::permissions(sysfs.portFile("0000:03:00.0", bar), fs::perms::none);
        // The other card's files are set up as the udev rule leaves them: open to the user.
        fs::permissions(sysfs.portFile("0000:04:00.0", bar),
                        fs::perms::group_read | fs::perms::group_write | fs::perms::others_read | fs::perms::others_write,
                        fs::perm_options::add);
    }
    // Without read and search permission on the root, the other user could not reach even the card
    // that should work.
    fs::permissions(sysfs.root(), fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                                          | fs::perms::others_exec, fs::perm_options::add);
    const TempDir output;
    // The change of user stays in the child, so the parent can still read and remove its files.
    // Test assertions made there would not reach the parent, hence the exit codes.
    const int status = runInChild(
        [&] {
            // The user must change before the library loads, since permissions are checked when a
            // file is opened.
            if (geteuid() == 0 && seteuid(65534) != 0)
                return 3;
            const DriverApi &api = library();
            if (api.GetNumCards() != 1)
                return 1;
            const std::string messages = api.veldrv_messages();
            std::fprintf(stderr, "--- messages ---\n%s", messages.c_str());
            return 0;
        },
        output.file("stderr.txt"));
    ASSERT_TRUE(WIFEXITED(status));
    const std::string said = readFile(output.file("stderr.txt"));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "1: the other card was not found; 3: no other user to run as\n" << said;
    const auto split = said.find("--- messages ---\n");
    ASSERT_NE(split, std::string::npos) << said;
    // 17 is the length of the marker line with its newline. Before it stands what the library
    // printed by itself, after it what veldrv_messages returned.
    EXPECT_EQ(said.substr(split + 17), said.substr(0, split)) << "the messages differ from standard error";
    const std::string line = said.substr(0, split);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    for (const std::string &fragment : std::vector<std::string>{"cannot open " + sysfs.portFile("0000:03:00.0", 2),
                                                                "permission denied", "70-veldrv.rules", "group veldrv",
                                                                "the card is left out"})
        EXPECT_NE(line.find(fragment), std::string::npos) << "\"" << fragment << "\" not in: " << line;
}

TEST_F(PciRealCards, ToolListsThemInAddressOrder)
{
    EXPECT_EQ(runTool({"list"}), 0);
    EXPECT_EQ(out.str(), "Card  Device  Base  BAR 3  Name\n"
                         "   0  48F0    E800  E400   PCI card 48F0 at 0000:03:00.0\n"
                         "   1  48E8    D800  D400   PCI card 48E8 at 0000:04:00.0\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(PciRealCards, ToolDumpsTheCalibrationBlockAtEitherBase)
{
    // Two marks to look for: a text of exactly 16 characters that fills row E0, and a 6 in the
    // second byte of row F0.
    std::string block(256, '\0');
    block.replace(0xE0, 16, "FACTORY BLOCK 01");
    block[0xF1] = 6;
    writeFile(sysfs.portFile("0000:04:00.0", 3), block);

    EXPECT_EQ(runTool({"dump", "D800"}), 0);
    const std::string byBase = out.str();
    // Either base finds the card, and the hex digits may be in lower case.
    EXPECT_EQ(runTool({"dump", "d400"}), 0);
    EXPECT_EQ(out.str(), byBase);
    const std::string title =
        "Calibration block of card 48E8 at D800 (BAR 3 at D400), PCI card 48E8 at 0000:04:00.0\n";
    EXPECT_EQ(byBase.rfind(title, 0), 0u) << byBase;
    EXPECT_NE(byBase.find("E0: 46 41 43 54 4F 52 59 20  42 4C 4F 43 4B 20 30 31  |FACTORY BLOCK 01|\n"),
              std::string::npos)
        << byBase;
    EXPECT_NE(byBase.find("F0: 00 06 00 00"), std::string::npos) << byBase;
}

TEST_F(PciRealCards, ToolRefusesWhatOnlySimulatedCardsCanDo)
{
    EXPECT_EQ(runTool({"dump", "C800"}), 1);
    EXPECT_NE(err.str().find("no card at C800 (cards at: E800 or E400, D800 or D400)"), std::string::npos) << err.str();
    for (const char *command : {"meter", "reset"}) {
        // A command refused for real cards exits with 2, unlike the 1 for an address without a
        // card.
        EXPECT_EQ(runTool({command}), 2);
        EXPECT_NE(err.str().find(std::string(command) + " works on simulated cards only"), std::string::npos)
            << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

} // namespace
