// No supported card in the machine.
#include "TSpinEdit.h"

#include "support/EntryLayoutCheck.h"
#include "support/MainFrmFixture.h"

#include <QLabel>
#include <QPlainTextEdit>

SIM_CARDS("");

namespace {

using NoCard = MainFrmFixture;

// Shared by both tests below, so the box at start-up and the repeated one are held to the same
// wording.
const char *const CardNotFound = "This program requires that the Vantor-X be installed.  It was not found.";

TEST_F(NoCard, SaysSoAndRefusesToGoOn)
{
    // The watcher exists before the window, so a box shown during construction is counted. This is
    // an ASSERT because the next lines index Boxes[0].
    ASSERT_EQ(watcher.Boxes.size(), 1u) << "the start-up selection shows the error box";
    EXPECT_EQ(watcher.Boxes[0].Caption, "Error: Card Not Found");
    EXPECT_EQ(watcher.Boxes[0].Text, CardNotFound);
    EXPECT_EQ(watcher.Boxes[0].Icon, QMessageBox::NoIcon);
    EXPECT_EQ(watcher.Boxes[0].Buttons, 1);

    EXPECT_EQ(frm->Memo1->toPlainText(),
              "No Card Found!\n"
              "This may mean the card is not installed, or that VELDRV is not installed, or the card you have "
              "installed is not a Kordel card.\n"
              "If you are uncertain if Pexbus is installed, please run BoardSeek.EXE.");
    EXPECT_EQ(frm->AddressList->count(), 1);
    EXPECT_EQ(frm->AddressList->itemText(0), "No Card Found");
    EXPECT_EQ(frm->CardName->text(), "Sebrin-xx Calibration");
    // LastChannel is the index of the last channel, not a count: a 2-channel card gives 1, and no
    // card gives -1.
    EXPECT_EQ(frm->LastChannel, -1);
    EXPECT_EQ(frm->height(), 393);
    for (QPushButton *button : {frm->RangesButton, frm->SaveButton, frm->LoadButton, frm->ZeroButton,
                                frm->FSVButton, frm->DoneButton})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(frm->ExitButton->isEnabled());
    // Without a card no channel row is built, so code that reaches into the row arrays has to
    // check for a card first.
    EXPECT_EQ(frm->RangeImages[0], nullptr);
    EXPECT_TRUE(frm->findChildren<TSpinEdit *>().isEmpty());
    // SetUp marks the trace just before it creates the window, so this covers the whole start-up.
    EXPECT_TRUE(SimCards::Instance().Accesses().empty()) << "no port is touched";
}

TEST_F(NoCard, EverySelectionShowsTheBoxAgain)
{
    // One box from start-up and one from each call make three, so Boxes[2] is the latest.
    frm->AddressListChange();
    frm->AddressListChange();
    ASSERT_EQ(watcher.Boxes.size(), 3u);
    EXPECT_EQ(watcher.Boxes[2].Text, CardNotFound);
}

TEST_F(NoCard, TheAutomaticCalibrationsButtonLeavesTheWindowAsItIs)
{
    // Index 0 keeps the start-up selection. The workflow buttons are disabled here and click()
    // does nothing on a disabled button, so those steps leave the window in its start-up state.
    ExpectEntryLeavesWindowAsIs(0);
}

} // namespace
