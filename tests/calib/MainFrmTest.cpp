// The calibration window's workflow on a 16-channel and an 8-channel simulated card.
#include "TImage.h"
#include "TSpinEdit.h"

#include "support/MainFrmFixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

// Takes the calibration window through range selection, the trim steps, copying, a card switch and
// exit, and checks both its controls and its port accesses. The fixture supplies the window as
// frm, Reach brings it to a mode, and Mark restarts the access trace so that a test sees only what
// its own action caused. In that trace, outb into the calibration block stores trims and ranges,
// while outw at the card's base drives the outputs. Where a test sets a list by code, it often
// calls the list's change handler itself.
SIM_CARDS("48F0@E800:E400,48E8@D800:D400");

namespace {

using MainFrm = MainFrmFixture;

// The trace isn't restarted here, so it begins with the window's own start-up and shows the first
// two reads that identify the card.
TEST_F(MainFrm, StartsOnTheFirstCard)
{
    EXPECT_EQ(frm->AddressList->count(), 2);
    EXPECT_EQ(frm->AddressList->itemText(0), "BASE: E800:E400:16");
    EXPECT_EQ(frm->AddressList->itemText(1), "BASE: D800:D400:8");
    EXPECT_EQ(frm->Card.CardBase, 0xE800);
    EXPECT_EQ(frm->Card.CalBase, 0xE400);
    EXPECT_EQ(frm->LastChannel, 15);
    EXPECT_EQ(frm->CalMode, cmChooseRanges);
    EXPECT_EQ(frm->Memo1->toPlainText(), "") << "one empty line, no selection line";
    EXPECT_EQ(frm->CopyCombo->count(), 17);
    EXPECT_EQ(frm->CopyCombo->itemText(0), "Copy One Channel To All...");
    EXPECT_EQ(frm->CopyCombo->itemText(16), "15");
    // isHidden tells whether a control was hidden itself. isVisible would be false for every
    // control as long as the window isn't shown.
    EXPECT_TRUE(frm->CopyCombo->isHidden());
    for (QPushButton *button : {frm->ZeroButton, frm->FSVButton, frm->DoneButton})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    for (QPushButton *button : {frm->RangesButton, frm->SaveButton, frm->LoadButton})
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();

    const std::vector<PortAccess> trace = SimCards::Instance().Accesses();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0].Op, "inb");
    EXPECT_EQ(trace[0].Port, 0xE80Fu);
    EXPECT_EQ(trace[1].Op, "inb");
    EXPECT_EQ(trace[1].Port, 0xE80Au);
    // Every channel's minimum-scale trim of range 0 in its field: byte = offset = 2 x channel.
    for (int channel = 0; channel < 16; ++channel) {
        // The known block holds each trim byte's own offset and a field shows 16 times the byte:
        // channel 3 has byte 6 and shows 96.
        EXPECT_EQ(frm->TrimEdits[channel]->Value(), 16 * 2 * channel) << channel;
        EXPECT_EQ(frm->ChannelLabels[channel]->text(), QStringLiteral("Ch. %1").arg(channel));
        EXPECT_EQ(frm->RangeBoxes[channel]->currentIndex(), 0);
        EXPECT_TRUE(frm->TrimEdits[channel]->isHidden());
        EXPECT_FALSE(frm->SetButtons[channel]->isHidden());
    }
}

TEST_F(MainFrm, SetOfOneChannelWritesItsRangeAndLoadsItsTrim)
{
    frm->RangeBoxes[3]->setCurrentIndex(4);
    SimCards::Instance().Mark();
    frm->SetButtons[3]->click();
    EXPECT_TRUE(frm->SetButtons[3]->isHidden());
    EXPECT_TRUE(frm->RangeBoxes[3]->isHidden());
    EXPECT_FALSE(frm->RangeLabels[3]->isHidden());
    EXPECT_EQ(frm->RangeLabels[3]->text(), "+/-2.5V");
    // Each range has 32 trim bytes and each channel two of them. Range 4, channel 3 is at 4 * 32 +
    // 6 = 134, so the field shows 2144.
    EXPECT_EQ(frm->TrimEdits[3]->Value(), 16 * (4 * 32 + 6));
    // One set channel isn't enough to leave range selection; the other fifteen still wait.
    EXPECT_EQ(frm->CalMode, cmChooseRanges);
    const std::vector<PortAccess> writes = Select(SimCards::Instance().Accesses(), "outb", CalBase, 256);
    // Only the range register is written. The trim for the new range is read into the field and
    // not stored back.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Port, CalBase + 0xF3);
    EXPECT_EQ(writes[0].Value, 4u);
}

// The channels are set from 15 down to 0, so the mode has to depend on all of them being set and
// not on channel 15 being clicked.
TEST_F(MainFrm, SetOfTheLastChannelMovesToRangesSet)
{
    for (int channel = 15; channel >= 0; --channel) {
        EXPECT_EQ(frm->CalMode, cmChooseRanges) << channel;
        frm->SetButtons[channel]->click();
    }
    EXPECT_EQ(frm->CalMode, cmRangesSet);
    EXPECT_TRUE(frm->RangesButton->isHidden());
    EXPECT_TRUE(frm->RangesBox->isHidden());
    EXPECT_TRUE(frm->ZeroButton->isEnabled());
    EXPECT_TRUE(frm->TrimEdits[0]->isHidden());
    EXPECT_FALSE(frm->RangeLabels[0]->isHidden());
}

TEST_F(MainFrm, SetAllRangesAtPlusMinus10V)
{
    frm->RangesBox->setCurrentIndex(5);
    frm->RangesBoxChange();
    SimCards::Instance().Mark();
    frm->RangesButton->click();
    EXPECT_EQ(frm->CalMode, cmRangesSet);
    // The range registers are the sixteen bytes from 0xF0, one for each channel, written in
    // channel order.
    const std::vector<PortAccess> ranges = Select(SimCards::Instance().Accesses(), "outb", CalBase + 0xF0, 16);
    ASSERT_EQ(ranges.size(), 16u);
    for (int channel = 0; channel < 16; ++channel) {
        EXPECT_EQ(ranges[channel].Port, CalBase + 0xF0 + channel);
        EXPECT_EQ(ranges[channel].Value, 5u);
        EXPECT_EQ(frm->RangeLabels[channel]->text(), "+/-10V");
        // Code 6: left and middle knobs up, right knob down.
        const QImage &image = frm->RangeImages[channel]->Canvas();
        // A knob is sampled at x 5, 15 or 25, near y 5 when up and y 20 when down.
        EXPECT_EQ(image.pixel(5, 5), KnobRed) << channel;
        EXPECT_EQ(image.pixel(15, 5), KnobRed) << channel;
        EXPECT_EQ(image.pixel(25, 20), KnobRed) << channel;
        EXPECT_NE(image.pixel(25, 5), KnobRed) << channel;
    }
    EXPECT_EQ(frm->RangesImage->Canvas().pixel(25, 20), KnobRed);
    // The trims fill the first 0xE0 bytes of the block, below the range registers.
    EXPECT_TRUE(Select(SimCards::Instance().Accesses(), "outb", CalBase, 0xE0).empty()) << "no trim written";
}

TEST_F(MainFrm, BoxChangeRedrawsOnlyTheDiagram)
{
    frm->RangeBoxes[1]->setCurrentIndex(3);
    SimCards::Instance().Mark();
    // Choosing a range only previews its switch positions; the card gets it when Set is clicked.
    frm->BoxChange(1);
    const QImage &image = frm->RangeImages[1]->Canvas();
    EXPECT_EQ(image.pixel(5, 5), KnobRed);   // code 4: left up
    EXPECT_EQ(image.pixel(15, 20), KnobRed); // middle down
    EXPECT_TRUE(SimCards::Instance().Accesses().empty());
}

// One button click: the mode it starts from, the mode it leads to, and which trims it must store
// on the way.
struct Transition
{
    TCalMode From;
    const char *Button; // ZeroButton, FSVButton, DoneButton
    TCalMode To;
    int CommittedParity; // -1 nothing committed, 0 minimum-scale bytes, 1 full-scale bytes
};

class Transitions : public MainFrmFixture, public ::testing::WithParamInterface<Transition>
{
};

// Leaving a trim step first writes its sixteen fields under the old mode, then reads sixteen trims
// for the new one. Reversing that order would overwrite the typed values before they were stored.
TEST_P(Transitions, CommitTheStepBeingLeftAndReloadTheFields)
{
    const Transition &t = GetParam();
    Reach(t.From);
    const TrimLimits limits = TrimLimitsFor(t.From);
    // Each channel gets its own value, so a swapped channel shows up. At minimum scale the bytes
    // run from 200 for channel 0 down to 185 for channel 15.
    for (int channel = 0; channel < 16; ++channel)
        frm->TrimEdits[channel]->setValue(limits.Min + 16 * (200 - channel));
    SimCards::Instance().Mark();
    frm->findChild<QPushButton *>(QString::fromLatin1(t.Button))->click();

    EXPECT_EQ(frm->CalMode, t.To);
    // The transitions here end either in a trim step, with outputs driven and fields shown, or in
    // range selection, with neither.
    EXPECT_EQ(frm->timer->isActive(), t.To != cmChooseRanges);
    EXPECT_EQ(frm->CopyCombo->isHidden(), t.To == cmChooseRanges);
    EXPECT_EQ(frm->TrimEdits[0]->isHidden(), t.To == cmChooseRanges);
    EXPECT_EQ(frm->CalibLabel->isHidden(), t.To == cmChooseRanges);
    EXPECT_EQ(frm->RangeLabel->isHidden(), t.To != cmChooseRanges);
    EXPECT_EQ(frm->TrimEdits[0]->MaxValue(), TrimLimitsFor(t.To).Max);

    const std::vector<PortAccess> trims = TrimAccesses(CalBase);
    // That is 32 accesses after a trim step, and 16 when there was nothing to commit.
    ASSERT_EQ(trims.size(), (t.CommittedParity >= 0 ? 16u : 0u) + 16u);
    for (size_t i = 0; i < trims.size(); ++i) {
        const bool commit = t.CommittedParity >= 0 && i < 16;
        const int channel = int(i % 16);
        EXPECT_EQ(trims[i].Op, commit ? "outb" : "inb") << i;
        // Writes use the offsets of the step being left, reads those of the step being entered.
        // The two differ for the same channel when the scale changes.
        const TCalMode mode = commit ? t.From : t.To;
        // Set All Ranges left every channel at range 0.
        EXPECT_EQ(trims[i].Port, CalBase + TrimOffset(mode, 0, channel)) << i;
        if (commit) {
            EXPECT_EQ(trims[i].Value, TrimByte(t.From, limits.Min + 16 * (200 - channel))) << i;
        }
        // The wait also applies between the last write and the first read, so the whole sequence
        // is checked as one.
        if (i > 0) {
            EXPECT_GE(trims[i].Micros - trims[i - 1].Micros, 10000u) << "no 10 ms wait before trim access " << i;
        }
    }
}

// Covers all three buttons from all three starting modes. Clicking the button of the current step
// still commits and reads back.
INSTANTIATE_TEST_SUITE_P(
    Steps, Transitions,
    ::testing::Values(Transition{cmRangesSet, "ZeroButton", cmMinScale, -1},
                      Transition{cmRangesSet, "FSVButton", cmFullScale, -1},
                      Transition{cmRangesSet, "DoneButton", cmChooseRanges, -1},
                      Transition{cmMinScale, "ZeroButton", cmMinScale, 0},
                      Transition{cmMinScale, "FSVButton", cmFullScale, 0},
                      Transition{cmMinScale, "DoneButton", cmChooseRanges, 0},
                      Transition{cmFullScale, "ZeroButton", cmMinScale, 1},
                      Transition{cmFullScale, "FSVButton", cmFullScale, 1},
                      Transition{cmFullScale, "DoneButton", cmChooseRanges, 1}));

// The fields hold values in these modes too, though hidden, so a commit that ignored the mode
// would write them to the card.
TEST_F(MainFrm, CommitTrimsWritesNothingOutsideTheTrimSteps)
{
    for (const TCalMode mode : {cmChooseRanges, cmRangesSet}) {
        Reach(mode);
        SimCards::Instance().Mark();
        frm->CommitTrims();
        EXPECT_TRUE(SimCards::Instance().Accesses().empty()) << int(mode);
    }
}

TEST_F(MainFrm, TimerDrivesEveryOutputWithItsField)
{
    Reach(cmMinScale);
    for (int channel = 0; channel < 16; ++channel)
        frm->TrimEdits[channel]->setValue(16 * channel);
    // The text goes straight into the line edit, since setValue could only supply a number.
    frm->TrimEdits[7]->findChild<QLineEdit *>()->setText(QStringLiteral("not a number")); // counts as the minimum
    SimCards::Instance().Mark();
    QElapsedTimer clock;
    clock.start();
    // Port 30 above the base is channel 15, the last one in a round. Its second write proves that
    // two full rounds are in the trace, and the 5 seconds keep a stopped timer from hanging the
    // test.
    while (Select(SimCards::Instance().Accesses(), "outw", 0xE800 + 30, 1).size() < 2 && clock.elapsed() < 5000)
        QTest::qWait(20);
    const std::vector<PortAccess> words = Select(SimCards::Instance().Accesses(), "outw", 0xE800, 32);
    ASSERT_GE(words.size(), 32u);
    for (int channel = 0; channel < 16; ++channel) {
        EXPECT_EQ(words[channel].Port, 0xE800u + 2 * channel);
        // Only the first round is compared: channel 5 puts out 80, and channel 7 with its
        // unreadable text puts out 0.
        EXPECT_EQ(words[channel].Value, channel == 7 ? 0u : 16u * channel);
    }
}

TEST_F(MainFrm, CopyOneChannelToAll)
{
    Reach(cmMinScale);
    frm->TrimEdits[2]->setValue(320);
    SimCards::Instance().Mark();
    // The heading takes entry 0, so entry 3 is channel 2.
    frm->CopyCombo->setCurrentIndex(3);
    frm->CopyComboChange();
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_EQ(frm->TrimEdits[channel]->Value(), 320) << channel;
    // The list returns to its heading, so the same channel can be picked again.
    EXPECT_EQ(frm->CopyCombo->currentIndex(), 0);
    // The event loop doesn't run in between, so the output timer can't add accesses of its own.
    EXPECT_TRUE(SimCards::Instance().Accesses().empty()) << "nothing written until the next commit";

    // Gives channel 0 a different value, which would spread to channel 1 if the heading were taken
    // for a channel.
    frm->TrimEdits[0]->setValue(16);
    frm->CopyCombo->setCurrentIndex(0);
    frm->CopyComboChange();
    EXPECT_EQ(frm->TrimEdits[1]->Value(), 320) << "the heading copies nothing";
}

// The limits are 16 * 3840 = 61440 and 16 * 4095 = 65520, 255 steps of 16 apart, so each value
// matches one trim byte. A further step up would give 65536, which no longer fits the 16-bit
// output.
TEST_F(MainFrm, FullScaleFieldStaysWithinItsLimits)
{
    Reach(cmFullScale);
    TSpinEdit *field = frm->TrimEdits[0];
    field->setValue(65520);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->Value(), 65520);
    field->setValue(61440);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->Value(), 61440);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->Value(), 61456);
}

// The order matters: pending trims go to the old card before the new one is touched, and the timer
// must be off by then, or values meant for the old card would drive the new one's outputs.
TEST_F(MainFrm, SelectingAnotherCardCommitsStopsTheTimerAndShrinksTheWindow)
{
    Reach(cmMinScale);
    frm->TrimEdits[0]->setValue(1600);
    SimCards::Instance().Mark();
    frm->AddressList->setCurrentIndex(1);
    frm->AddressListChange();

    EXPECT_FALSE(frm->timer->isActive()) << "the new card's outputs must not move";
    const std::vector<PortAccess> trace = SimCards::Instance().Accesses();
    const std::vector<PortAccess> commits = Select(trace, "outb", CalBase, 0xE0);
    ASSERT_EQ(commits.size(), 16u) << "trims committed to the previous card";
    // 1600 / 16 = 100.
    EXPECT_EQ(commits[0].Value, 100u);
    ASSERT_FALSE(trace.empty());
    // The last commit comes before the first read of the new card.
    EXPECT_LT(commits.back().Micros, Select(trace, "inb", 0xD80F, 1).at(0).Micros);
    EXPECT_TRUE(Select(trace, "outw", 0xD800, 256).empty());

    EXPECT_EQ(frm->Memo1->toPlainText(), "\nNew Card Selected: BASE: D800:D400:8");
    EXPECT_EQ(frm->CalMode, cmChooseRanges);
    EXPECT_EQ(frm->CardName->text(), "Vantor-8 Calibration");
    EXPECT_EQ(frm->LastChannel, 7);
    EXPECT_EQ(frm->Card.CalBase, SecondCalBase);
    // Eight fewer channels take 80 pixels off the height, 393 - 80 = 313, and the panel moves up
    // by the same 80, from 328 to 248.
    EXPECT_EQ(frm->height(), 313);
    EXPECT_EQ(frm->Panel3->geometry(), QRect(0, 248, 622, 65));
    EXPECT_EQ(frm->CopyCombo->count(), 9);
    EXPECT_EQ(frm->CopyCombo->itemText(8), "7");
    // The window keeps its sixteen sets of controls and hides those above the card's last channel.
    for (int channel = 0; channel < 16; ++channel) {
        EXPECT_EQ(frm->SetButtons[channel]->isHidden(), channel > 7) << channel;
        EXPECT_EQ(frm->RangeImages[channel]->isHidden(), channel > 7) << channel;
        EXPECT_TRUE(frm->TrimEdits[channel]->isHidden()) << channel;
    }

    // Switching back must restore everything the smaller card took away, and the memo gains a
    // second line instead of replacing the first.
    frm->AddressList->setCurrentIndex(0);
    frm->AddressListChange();
    EXPECT_EQ(frm->CopyCombo->count(), 17);
    EXPECT_EQ(frm->CopyCombo->itemText(16), "15");
    EXPECT_EQ(frm->height(), 393);
    EXPECT_EQ(frm->Memo1->toPlainText().count(QStringLiteral("New Card Selected: ")), 2);
}

TEST_F(MainFrm, RangeRegisterAboveSixLeavesTheChannelWithoutTrimAddress)
{
    // The window reads the ranges as it starts, so the old one goes first and a new one is built
    // after the register has changed.
    frm.reset();
    // Valid ranges are 0 to 6, so 9 selects nothing in the list.
    CalRegisters{0xE800, CalBase}.WriteRange(2, 9);
    SimCards::Instance().Mark();
    frm = std::make_unique<TMainFrm>();
    EXPECT_EQ(frm->RangeBoxes[2]->currentIndex(), -1);
    std::vector<PortAccess> trims = TrimAccesses(CalBase);
    EXPECT_EQ(trims.size(), 15u);
    // Channel 2's minimum-scale trim is at offset 4 in each range's 32 bytes, so no read may land
    // there, whatever the range.
    for (const PortAccess &access : trims)
        EXPECT_NE((access.Port - CalBase) % 32, 4u) << "channel 2 has no trim address";

    SimCards::Instance().Mark();
    // With nothing selected there is no range to write, so the click is refused with a message and
    // the channel stays unset.
    frm->SetButtons[2]->click();
    ASSERT_EQ(watcher.Boxes.size(), 1u);
    EXPECT_TRUE(watcher.Boxes[0].Text.contains(QStringLiteral("Channel 2"))) << watcher.Boxes[0].Text.toStdString();
    EXPECT_FALSE(frm->SetButtons[2]->isHidden());
    EXPECT_TRUE(SimCards::Instance().Accesses().empty());

    // Set All Ranges takes its range from its own list, here still at 0, so it also repairs the
    // channel that had no valid range.
    frm->RangesButton->click();
    EXPECT_EQ(frm->CalMode, cmRangesSet);
    EXPECT_EQ(CalRegisters({0xE800, CalBase}).ReadRange(2), 0);
}

// Exit drops the pending value, unlike Done or a card switch, which store it first. The 2000 would
// have been written as byte 125.
TEST_F(MainFrm, ExitDuringATrimStepCommitsNothing)
{
    // The window has to be visible first, or the check after the click would pass without any
    // exit.
    frm->show();
    Reach(cmMinScale);
    frm->TrimEdits[0]->setValue(2000);
    SimCards::Instance().Mark();
    frm->ExitButton->click();
    EXPECT_FALSE(frm->isVisible());
    EXPECT_TRUE(Select(SimCards::Instance().Accesses(), "outb", CalBase, 256).empty());
}

} // namespace
