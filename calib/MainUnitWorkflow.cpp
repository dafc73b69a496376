// The calibration window's workflow: range selection, the trim steps with the output
// timer, copying a trim to all channels, and the calibration image.
#include "MainUnit.h"

#include "CalImageFile.h"
#include "CardLockInWindow.h"
#include "RangeSwitches.h"
#include "TImage.h"
#include "TSpinEdit.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

// Brings the controls in line with CalMode, so callers set CalMode first. It also reloads the trim
// fields from the card, which discards values not yet stored by CommitTrims.
void TMainFrm::UpdateModeView()
{
    const bool choosing = CalMode == cmChooseRanges;
    const bool trimming = CalMode == cmMinScale || CalMode == cmFullScale;
    if (choosing) {
        // Runs over the full capacity, not just the card's channels, so that the controls of
        // channels past LastChannel are hidden.
        for (int channel = 0; channel < ChannelCapacity; ++channel) {
            const bool used = channel <= LastChannel;
            RangeImages[channel]->setVisible(used);
            ChannelLabels[channel]->setVisible(used);
            RangeBoxes[channel]->setVisible(used);
            SetButtons[channel]->setVisible(used);
            TrimEdits[channel]->hide();
            RangeLabels[channel]->hide();
        }
    } else {
        for (int channel = 0; channel <= LastChannel; ++channel)
            TrimEdits[channel]->setVisible(trimming);
    }
    for (QPushButton *button : {ZeroButton, FSVButton, DoneButton})
        button->setEnabled(!choosing);
    RangesButton->setVisible(choosing);
    RangesBox->setVisible(choosing);

    const TrimLimits limits = TrimLimitsFor(CalMode);
    for (int channel = 0; channel <= LastChannel; ++channel) {
        // Must come before ReadTrim below, which takes the range from the list that this call
        // updates.
        if (choosing)
            ShowCardRange(channel);
        // The limits of the two trim steps do not overlap (0 to 4080, then 61440 to 65520), so
        // they are changed before the new step's value goes in.
        TrimEdits[channel]->setMinValue(limits.Min);
        TrimEdits[channel]->setMaxValue(limits.Max);
        if (const std::optional<int> trim = ReadTrim(channel))
            TrimEdits[channel]->setValue(*trim);
    }
    CopyCombo->setCurrentIndex(0);
    CopyCombo->setVisible(trimming);
}

// Writes the channel's range, then replaces its list and Set button with a plain text. The click
// that hides the last Set button moves the window on to cmRangesSet.
void TMainFrm::ButtonClick(int channel)
{
    const int range = RangeBoxes[channel]->currentIndex();
    if (range < 0) {
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("Channel %1 has no range chosen. Choose its range in the "
                                                "list, then click its Set button.")
                                     .arg(channel));
        return;
    }
    try {
        // The lock ends with the try block and covers just the register write.
        const CardWriteLock lock = HoldCard("calib (Set)");
        WriteRange(channel, range);
    } catch (...) {
        // Refused: the list goes back to the range the card still has.
        ShowCardRange(channel);
        throw;
    }
    SetButtons[channel]->hide();
    SetCaption(RangeLabels[channel], RangeBoxes[channel]->currentText());
    RangeLabels[channel]->show();
    RangeBoxes[channel]->hide();

    // Trims are stored per range, so the field now has to show the one that belongs to the new
    // range.
    if (const std::optional<int> trim = ReadTrim(channel))
        TrimEdits[channel]->setValue(*trim);

    for (int other = 0; other <= LastChannel; ++other) {
        // isHidden() tells whether the button itself was hidden; isVisible() would also be false
        // while the window is not on screen.
        if (!SetButtons[other]->isHidden())
            return;
    }
    CommitTrims();
    CalMode = cmRangesSet;
    UpdateModeView();
}

void TMainFrm::ShowCardRange(int channel)
{
    // Its diagram follows the selection.
    const int range = ReadRange(channel);
    // A register value outside 0 to 6, for example 255, selects nothing. The channel then counts
    // as having no range, and ReadTrim and WriteTrim skip it.
    RangeBoxes[channel]->setCurrentIndex(range < RangeCount ? range : -1);
}

void TMainFrm::BoxChange(int channel)
{
    ShowRangeDiagram(RangeImages[channel], RangeBoxes[channel]->currentIndex());
}

void TMainFrm::RangesBoxChange()
{
    ShowRangeDiagram(RangesImage, RangesBox->currentIndex());
}

void TMainFrm::RangesButtonClick()
{
    const int range = RangesBox->currentIndex();
    // Held across every channel's Set: a refusal comes once, before any list changes.
    const CardWriteLock lock = HoldCard("calib (Set All Ranges)");
    for (int channel = 0; channel <= LastChannel; ++channel) {
        RangeBoxes[channel]->setCurrentIndex(range); // redraws its diagram
        // click() works on a hidden button too, so a channel that was already set gets this range
        // as well.
        SetButtons[channel]->click();
    }
}

// Switches to a trim step: take the lock, store the old step's fields, change the mode, load the
// new trims, drive the outputs. HeldLock is kept from the first trim step until DoneButtonClick,
// so moving between the two steps does not take it again.
void TMainFrm::EnterTrimStep(TCalMode mode, QPushButton *button, const QString &caption)
{
    // Refused at once, before anything is written, while another program writes the card.
    if (!HeldLock)
        HeldLock = LockCardInWindow(this, Card.CardBase, "calib (trim step)");
    // The timer stays off until the fields hold the new step's trims. With 16 channels, the 10 ms
    // waits alone add up to 160 ms for storing and again for reloading.
    timer->stop();
    button->setEnabled(false);
    // A trim step being left (or this one, pressed again) is stored first.
    CommitTrims();
    SetCaption(CalibLabel, caption);
    SetCaption(CalibLabel2, QStringLiteral("Adjust each channel's output until voltage is reached."));
    CalibLabel->show();
    CalibLabel2->show();
    RangeLabel->hide();
    RangeLabel3->hide();
    // Has to follow CommitTrims, which picks address and encoding by CalMode. A min scale field of
    // 160 is stored as byte 10; under cmFullScale it would become 245 in the full scale trim's
    // place.
    CalMode = mode;
    UpdateModeView();
    timer->start();
    button->setEnabled(true);
}

void TMainFrm::ShowRangeSelectionLabels()
{
    CalibLabel->hide();
    CalibLabel2->hide();
    RangeLabel->show();
    RangeLabel3->show();
}

void TMainFrm::ZeroButtonClick()
{
    EnterTrimStep(cmMinScale, ZeroButton, QStringLiteral("Check each channel for min scale volts/amps. "));
}

void TMainFrm::FSVButtonClick()
{
    EnterTrimStep(cmFullScale, FSVButton, QStringLiteral("Check each channel for full scale volts/amps."));
}

void TMainFrm::DoneButtonClick()
{
    timer->stop();
    DoneButton->setEnabled(false);
    // Needs the old CalMode and the held lock, so it comes before both are given up.
    CommitTrims();
    HeldLock.reset();
    ShowRangeSelectionLabels();
    CalMode = cmChooseRanges;
    UpdateModeView();
}

// Item 0 copies nothing and item n stands for channel n - 1. Only the fields change here; the card
// gets the trims at the next CommitTrims.
void TMainFrm::CopyComboChange()
{
    const int item = CopyCombo->currentIndex();
    if (item >= 1) {
        const int source = item - 1;
        const int value = TrimEdits[source]->Value();
        for (int channel = 0; channel <= LastChannel; ++channel) {
            if (channel != source)
                TrimEdits[channel]->setValue(value);
        }
    }
    // Back to the neutral item, so that the same channel can be picked again.
    CopyCombo->setCurrentIndex(0);
}

void TMainFrm::timerTimer()
{
    DriveOutputs();
}

void TMainFrm::ExitButtonClick()
{
    close();
}

void TMainFrm::SaveButtonClick()
{
    if (ExecSessionFileDialog(*SaveEm) != QDialog::Accepted)
        return;
    // The trim fields are not committed first: the file holds what the card holds.
    SaveCalImage(SaveEm->selectedFiles().value(0), Card.ReadBlock());
}

void TMainFrm::LoadButtonClick()
{
    if (ExecSessionFileDialog(*OpenEm) != QDialog::Accepted)
        return;
    // The file is read first: a file that is no image is named before the card is asked for.
    const CalImage image = LoadCalImage(OpenEm->selectedFiles().value(0));
    const CardWriteLock lock = HoldCard("calib (Load All)");
    Card.WriteBlock(image);
    // Reloads the fields from the new block. During a trim step the next CommitTrims would
    // otherwise write the old field values over the loaded trims.
    UpdateModeView();
}

// The caller keeps the result in a local variable for as long as it writes to the card.
CardWriteLock TMainFrm::HoldCard(const std::string &holder)
{
    return CardWriteLock(HeldLock, this, Card.CardBase, holder);
}

// Uses the range selected in the list, not the card's register. Outside the full scale step this
// reads the min scale trim.
std::optional<int> TMainFrm::ReadTrim(int channel) const
{
    const int range = RangeBoxes[channel]->currentIndex();
    if (range < 0)
        return std::nullopt;
    return Card.ReadTrim(CalMode, range, channel);
}

void TMainFrm::WriteTrim(int channel, int fieldValue) const
{
    const int range = RangeBoxes[channel]->currentIndex();
    // Without a range the index is -1, and the offset for channel 0 would be -32, outside the
    // calibration block.
    if (range >= 0)
        Card.WriteTrim(CalMode, range, channel, fieldValue);
}

void TMainFrm::CommitTrims() const
{
    // In the other modes TrimOffset points at the min scale trims, so storing the fields then
    // would overwrite those.
    if (CalMode != cmMinScale && CalMode != cmFullScale)
        return;
    for (int channel = 0; channel <= LastChannel; ++channel)
        WriteTrim(channel, TrimEdits[channel]->Value());
}

uint8_t TMainFrm::ReadRange(int channel) const
{
    return Card.ReadRange(channel);
}

void TMainFrm::WriteRange(int channel, int range) const
{
    Card.WriteRange(channel, range);
}

// Sends the field value itself, not the trim byte. A full scale field of 61600 drives the output
// with 61600, while CommitTrims stores it as byte 245.
void TMainFrm::DriveOutputs() const
{
    for (int channel = 0; channel <= LastChannel; ++channel)
        Card.WriteOutput(channel, TrimEdits[channel]->Value());
}
