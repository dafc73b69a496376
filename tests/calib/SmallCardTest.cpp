// A 2-channel card beside a card of an unlisted kind.
#include "TSpinEdit.h"

#include "support/EntryLayoutCheck.h"
#include "support/MainFrmFixture.h"

#include <QLabel>

// The unlisted kind comes first, so the supported card is the second entry here but index 0 in the
// window's list. The fixture reads the part after the colon as the calibration base, 0xC400 and
// 0xB400.
SIM_CARDS("48A8@C800:C400,48D0@B800:B400");

namespace {

using SmallCard = MainFrmFixture;

void ExpectOnlyTwoRows(const TMainFrm &frm, const char *state)
{
    // isHidden() reads the control's own state, so the result does not depend on whether the
    // window is on screen.
    for (int channel = 2; channel < 16; ++channel) {
        for (QWidget *control : {static_cast<QWidget *>(frm.RangeImages[channel]), static_cast<QWidget *>(frm.ChannelLabels[channel]),
                                 static_cast<QWidget *>(frm.RangeBoxes[channel]), static_cast<QWidget *>(frm.TrimEdits[channel]),
                                 static_cast<QWidget *>(frm.SetButtons[channel]), static_cast<QWidget *>(frm.RangeLabels[channel])})
            EXPECT_TRUE(control->isHidden()) << state << ": channel " << channel;
    }
}

TEST_F(SmallCard, ListsOnlyTheSupportedCard)
{
    EXPECT_EQ(frm->AddressList->count(), 1);
    EXPECT_EQ(frm->AddressList->itemText(0), "BASE: B800:B400:2");
    EXPECT_EQ(frm->CardName->text(), "Vantor-2 Calibration");
    EXPECT_EQ(frm->LastChannel, 1);
    EXPECT_EQ(frm->height(), 273);
    // The panel closes the window at the bottom: 208 + 65 = 273, the height checked above.
    EXPECT_EQ(frm->Panel3->geometry(), QRect(0, 208, 622, 65));
    // One entry for each of the two channels, after a first entry that is not a channel number.
    EXPECT_EQ(frm->CopyCombo->count(), 3);
    EXPECT_EQ(frm->CopyCombo->itemText(1), "0");
    EXPECT_EQ(frm->CopyCombo->itemText(2), "1");
}

TEST_F(SmallCard, RowsTwoToFifteenStayHiddenInEveryState)
{
    ExpectOnlyTwoRows(*frm, "ranges");
    frm->RangesButton->click();
    ExpectOnlyTwoRows(*frm, "ranges set");
    frm->ZeroButton->click();
    ExpectOnlyTwoRows(*frm, "min scale");
    // Shows that this step does reveal trim fields, so the hidden rows are not hidden merely
    // because nothing appeared.
    EXPECT_FALSE(frm->TrimEdits[1]->isHidden());
    frm->FSVButton->click();
    ExpectOnlyTwoRows(*frm, "full scale");
    frm->DoneButton->click();
    ExpectOnlyTwoRows(*frm, "after done");
}

TEST_F(SmallCard, TimerWritesTwoOutputWords)
{
    frm->RangesButton->click();
    frm->ZeroButton->click();
    // Leaves the accesses made by the two clicks out of the trace, so that it holds the timer call
    // alone.
    SimCards::Instance().Mark();
    frm->timerTimer();
    const std::vector<PortAccess> trace = SimCards::Instance().Accesses();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].Op, "outw");
    EXPECT_EQ(trace[0].Port, 0xB800u);
    // Output words are two bytes apart: channel 1 is at 0xB800 + 2 = 0xB802.
    EXPECT_EQ(trace[1].Port, 0xB802u);
}

TEST_F(SmallCard, TheAutomaticCalibrationsButtonLeavesTheWindowAsItIs)
{
    ExpectEntryLeavesWindowAsIs(0);
}

} // namespace
