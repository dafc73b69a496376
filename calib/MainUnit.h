#pragma once
#include "CalRegisters.h"
#include "CardLockInWindow.h"
#include "SessionFileDialog.h"
#include "ui_MainUnit.h"

#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QTimer;
class TSpinEdit;

// The calibration window: card list, one row per channel, the workflow through range
// selection and the minimum- and full-scale trims, and the calibration image file.
// The fixed controls come from MainUnit.ui; their names are members (Ui::TMainFrm).
class TMainFrm : public QWidget, public Ui::TMainFrm
{
    Q_OBJECT

public:
    explicit TMainFrm(QWidget *parent = nullptr);

    // State of the window, alive as long as it is.
    TCalMode CalMode = cmChooseRanges;
    CalRegisters Card;        // bases of the selected card
    int LastChannel = -1;     // channel count - 1 of the selected card; -1 before one is selected
    bool CardFound = false;   // at least one supported card is listed
    bool FirstSelection = true;
    // The card's lock while this window holds it: from the start of a trim step until Done,
    // another card or the end of the program, and for the length of every other write.
    std::optional<cardmodel::CardLock> HeldLock;

    // Drives the outputs every 100 ms during a trim step, so always under the step's lock.
    QTimer *timer;
    SessionFileDialog OpenEm; // "Load All..."
    SessionFileDialog SaveEm; // "Save All..."

    // The channel rows, built only when a card was found.
    std::array<TImage *, ChannelCapacity> RangeImages{};
    std::array<QLabel *, ChannelCapacity> ChannelLabels{};
    std::array<QComboBox *, ChannelCapacity> RangeBoxes{};
    std::array<TSpinEdit *, ChannelCapacity> TrimEdits{};
    std::array<QPushButton *, ChannelCapacity> SetButtons{};
    std::array<QLabel *, ChannelCapacity> RangeLabels{};

    // Handlers.
    void FormCreate();
    void AddressListChange();
    void ButtonClick(int channel);
    void BoxChange(int channel);
    void RangesButtonClick();
    void RangesBoxChange();
    void ZeroButtonClick();
    void FSVButtonClick();
    void DoneButtonClick();
    void CopyComboChange();
    void timerTimer();
    void ExitButtonClick();
    void SaveButtonClick();
    void LoadButtonClick();

    // Puts the window into the look of CalMode and reloads the fields from the card.
    void UpdateModeView();

    // Register access through a channel's row: the trim address follows the range
    // selected in the channel's list; with none selected there is no trim address and
    // nothing is read or written.
    std::optional<int> ReadTrim(int channel) const;
    void WriteTrim(int channel, int fieldValue) const;
    // Writes every trim field to the card during a trim step; nothing otherwise.
    void CommitTrims() const;
    uint8_t ReadRange(int channel) const;
    void WriteRange(int channel, int range) const;
    void DriveOutputs() const;

private:
    // The card's lock for one write by holder ("calib (Set)"); throws CardBusy, naming the
    // program that holds the card, before anything is written.
    CardWriteLock HoldCard(const std::string &holder);
    // A channel's list shows the range its register holds; none when it holds no range index.
    void ShowCardRange(int channel);
    void BuildChannelRows();
    void ShowNoCardFound();
    void SetClientHeight(int height);
    void CenterOnScreen();
    // A label's size follows its text.
    static void SetCaption(QLabel *label, const QString &text);
    void ResizeCopyCombo();
    void AddMemoLine(const QString &line);
    // The instructions of range selection in place of those of a trim step.
    void ShowRangeSelectionLabels();
    void EnterTrimStep(TCalMode mode, QPushButton *button, const QString &caption);
};
