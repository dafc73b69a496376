// The button to the automatic calibration in the calibration window.
#include "AutoCalEntry.h"
#include "HistoryWindow.h"

#include "support/EntryLayoutCheck.h"
#include "support/MainFrmFixture.h"

#include <QTest>

namespace {

using AutoCalEntryTest = MainFrmFixture;

TEST_F(AutoCalEntryTest, LeavesTheWindowAsItIsInEveryStateOfASixteenChannelCard)
{
    ExpectEntryLeavesWindowAsIs(0);
}

TEST_F(AutoCalEntryTest, LeavesTheWindowAsItIsInEveryStateOfAnEightChannelCard)
{
    ExpectEntryLeavesWindowAsIs(1);
}

// Shortcuts work only in the active window, so the test makes the calibration window active before
// each key press. It then closes that window and expects both of the entry's windows to go with
// it.
TEST_F(AutoCalEntryTest, KeysOpenTheAutomaticCalibrationAndTheHistory)
{
    auto *entry = new AutoCalEntry(*frm, {});
    frm->show();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    // The ampersand makes A the mnemonic, which is what lets Alt+A press this button below.
    EXPECT_EQ(entry->AutoButton->text(), "&Automatic...");

    QTest::keyClick(frm.get(), Qt::Key_A, Qt::AltModifier);
    // A mnemonic presses its button visibly, so the click follows a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return entry->AutoWindow->isVisible(); }, 10000));
    EXPECT_EQ(entry->AutoWindow->CardLabel->text(), "Card: Vantor-16 at E800, calibration block at E400");

    // The automatic window may have taken the activation when it opened, and Ctrl+H would then not
    // reach the calibration window.
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    QTest::keyClick(frm.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(entry->History->isVisible());

    frm->close();
    EXPECT_FALSE(entry->AutoWindow->isVisible()) << "the program ends with the calibration window";
    EXPECT_FALSE(entry->History->isVisible());
}

} // namespace
