// A real card whose port files the user may not open, as before the udev rule is set up: the
// window says no card was found and, below that, why and what to do, for a technician who
// started the program from the desktop menu and never sees standard error.
#include "MainUnit.h"

#include "FakeSysfs.h"
#include "ModalWatcher.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

class DeniedCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sysfs.addDevice("0000:03:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400));
        for (int bar : {1, 2, 3})
            fs::permissions(sysfs.portFile("0000:03:00.0", bar), fs::perms::none);
        fs::permissions(sysfs.root(), fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                                          | fs::perms::others_exec, fs::perm_options::add);
        setenv("VELDRV_BACKEND", "pci", 1);
        setenv("VELDRV_SYSFS_ROOT", sysfs.root().c_str(), 1);
        setenv("VELDRV_PCI_VENDOR", "1a2b", 1);
        // No mode stops root: the driver finds the card as another user would.
        const bool root = geteuid() == 0;
        ASSERT_TRUE(!root || seteuid(65534) == 0);
        frm = std::make_unique<TMainFrm>();
        ASSERT_TRUE(!root || seteuid(0) == 0);
    }

    FakeSysfs sysfs;
    ModalWatcher watcher;
    std::unique_ptr<TMainFrm> frm;
};

TEST_F(DeniedCard, MemoSaysWhyAfterTheNoCardLines)
{
    const QStringList lines = frm->Memo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << frm->Memo1->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "No Card Found!");
    EXPECT_TRUE(lines[2].startsWith("If you are uncertain if Pexbus is installed"));
    const std::string reason = lines[3].toStdString();
    for (const std::string &fragment : std::vector<std::string>{"cannot open " + sysfs.portFile("0000:03:00.0", 2),
                                                                "permission denied", "70-veldrv.rules", "group veldrv",
                                                                "Using a real card"})
        EXPECT_NE(reason.find(fragment), std::string::npos) << "\"" << fragment << "\" not in: " << reason;
    ASSERT_EQ(watcher.Boxes.size(), 1u);
    EXPECT_EQ(watcher.Boxes[0].Caption, "Error: Card Not Found");
}

} // namespace
