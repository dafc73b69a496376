// The calibration window: creation, the card list and the channel rows.
#include "MainUnit.h"

#include "Application.h"
#include "CardList.h"
#include "ClosedListWheel.h"
#include "DesignFonts.h"
#include "ExitGlyph.h"
#include "FileDialogFilter.h"
#include "InterruptionNotice.h"
#include "RangeSwitches.h"
#include "TImage.h"
#include "TSpinEdit.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int Panel3Height = 65;
const QString ImageFilter = QStringLiteral("Binary Raw Files(*.bin)|*.bin|All Files(*.*)|*.*");

// Builds what the load and save dialogs share. With the default suffix, a name typed as "card1" is
// returned as "card1.bin".
SessionFileDialog ImageDialog(QWidget *parent, const QString &title, QFileDialog::AcceptMode mode)
{
    SessionFileDialog dialog = NewSessionFileDialog(parent, title, mode);
    dialog->setDefaultSuffix(QStringLiteral("bin"));
    SetFilter(*dialog, ImageFilter);
    return dialog;
}

} // namespace

// Sets up the controls, then the connections, then the card. FormCreate comes after the
// connections because it may select a card and show message boxes, and by then the handlers must
// be in place.
TMainFrm::TMainFrm(QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setupUi(this);
    UseDesignFontPixels(this);
    for (QLabel *label : {CardName, Label1, CalibLabel, CalibLabel2, RangeLabel, RangeLabel3, RangeLabel2})
        label->adjustSize();
    // Filled before its signal is connected, so no handler runs for this; FormCreate calls
    // RangesBoxChange itself for the first picture.
    RangesBox->addItems(RangeTexts());
    ExitButton->setIcon(ExitGlyph());
    ExitButton->setIconSize(QSize(16, 16));

    timer = new QTimer(this);
    timer->setInterval(100);
    // Qt's default timer type may stray by some percent from the interval; the precise one keeps
    // to milliseconds.
    timer->setTimerType(Qt::PreciseTimer);

    OpenEm = ImageDialog(this, QStringLiteral("Load All Calibration From\u2026"), QFileDialog::AcceptOpen);
    OpenEm->setFileMode(QFileDialog::ExistingFile);
    SaveEm = ImageDialog(this, QStringLiteral("Save All Calibration To\u2026"), QFileDialog::AcceptSave);
    SaveEm->setFileMode(QFileDialog::AnyFile);
    // With this option the dialog does not ask by itself before an existing file is chosen.
    SaveEm->setOption(QFileDialog::DontConfirmOverwrite);

    // Handlers report failures by throwing; Guarded shows them in the standard error box.
    connect(AddressList, &QComboBox::activated, this, Guarded([this] { AddressListChange(); }));
    connect(RangesButton, &QPushButton::clicked, this, Guarded([this] { RangesButtonClick(); }));
    // A diagram always shows what its list shows, whether the user or the code chose it.
    connect(RangesBox, &QComboBox::currentIndexChanged, this, Guarded([this] { RangesBoxChange(); }));
    connect(ZeroButton, &QPushButton::clicked, this, Guarded([this] { ZeroButtonClick(); }));
    connect(FSVButton, &QPushButton::clicked, this, Guarded([this] { FSVButtonClick(); }));
    connect(DoneButton, &QPushButton::clicked, this, Guarded([this] { DoneButtonClick(); }));
    connect(CopyCombo, &QComboBox::activated, this, Guarded([this] { CopyComboChange(); }));
    connect(timer, &QTimer::timeout, this, Guarded([this] { timerTimer(); }));
    connect(ExitButton, &QPushButton::clicked, this, Guarded([this] { ExitButtonClick(); }));
    connect(SaveButton, &QPushButton::clicked, this, Guarded([this] { SaveButtonClick(); }));
    connect(LoadButton, &QPushButton::clicked, this, Guarded([this] { LoadButtonClick(); }));

    for (QComboBox *list : {AddressList, RangesBox, CopyCombo})
        IgnoreWheelWhileClosed(list);

    // Fixes the size and places Panel3 at the bottom before a card is known; AddressListChange
    // sets the final height from the channel count, which is why the window is centred again at
    // the end.
    SetClientHeight(height());
    // Centred before creation too, so that a message box shown meanwhile sits over the window.
    CenterOnScreen();
    FormCreate();
    CenterOnScreen();
}

void TMainFrm::SetCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

void TMainFrm::CenterOnScreen()
{
    // Available geometry leaves out task bars and panels. With an area of 1920 x 1040 at the
    // origin and a window of 600 x 400, the centres are (959, 519) and (299, 199), so the window
    // moves to (660, 320).
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TMainFrm::FormCreate()
{
    CalMode = cmChooseRanges;
    LastChannel = -1;
    const QStringList entries = EnumerateCards();
    AddressList->addItems(entries);
    CardFound = !entries.isEmpty();
    // Must come before the driver's lines: ShowNoCardFound replaces the whole memo text, while
    // AddMemoLine appends to it.
    if (!CardFound)
        ShowNoCardFound();
    // Started from the desktop nobody sees standard error: the driver's reasons go here too.
    for (const QString &line : DriverMessageLines())
        AddMemoLine(line);
    for (QPushButton *button : {RangesButton, SaveButton, LoadButton})
        button->setEnabled(CardFound);
    // The rows have to exist before AddressListChange, which calls UpdateModeView to reload their
    // fields. Without a card the row pointers stay null, and AddressListChange returns before it
    // gets that far.
    if (CardFound)
        BuildChannelRows();
    AddressList->setCurrentIndex(0);
    // Setting the index from code does not emit activated, so the handler is called directly.
    AddressListChange();
    RangesBox->setCurrentIndex(0);
    RangesBoxChange();
}

void TMainFrm::ShowNoCardFound()
{
    Memo1->setPlainText(QStringList{
        QStringLiteral("No Card Found!"),
        QStringLiteral("This may mean the card is not installed, or that VELDRV is not installed, or "
                       "the card you have installed is not a Kordel card."),
        QStringLiteral("If you are uncertain if Pexbus is installed, please run BoardSeek.EXE."),
    }.join(QLatin1Char('\n')));
    AddressList->addItem(QStringLiteral("No Card Found"));
}

// Creates the controls for ChannelCapacity channels, whatever the card has, because another card
// with more channels can be selected later without building the rows again.
void TMainFrm::BuildChannelRows()
{
    QFont rangeFont = font();
    rangeFont.setPixelSize(DesignPixelSize(6));
    for (int channel = 0; channel < ChannelCapacity; ++channel) {
        const int x = 152 * (channel % 4);
        const int y = 40 * (channel / 4);

        RangeImages[channel] = new TImage(this);
        RangeImages[channel]->setGeometry(x + 130, y + 142, 32, 30);

        ChannelLabels[channel] = new QLabel(this);
        ChannelLabels[channel]->move(x + 19, y + 134);
        SetCaption(ChannelLabels[channel], QStringLiteral("Ch. %1").arg(channel));

        RangeBoxes[channel] = new QComboBox(this);
        RangeBoxes[channel]->setGeometry(x + 70, y + 153, 51, 21);
        RangeBoxes[channel]->setFont(rangeFont);
        RangeBoxes[channel]->addItems(RangeTexts());
        RangeBoxes[channel]->setCurrentIndex(0);
        IgnoreWheelWhileClosed(RangeBoxes[channel]);
        // The signal is connected only below, so the first call is made by hand. At this point the
        // row's trim field and Set button do not exist yet and no card is selected, so BoxChange
        // must not depend on them here.
        BoxChange(channel);
        connect(RangeBoxes[channel], &QComboBox::currentIndexChanged, this,
                Guarded([this, channel] { BoxChange(channel); }));

        TrimEdits[channel] = new TSpinEdit(this);
        TrimEdits[channel]->setGeometry(x + 16, y + 152, 52, 22);
        TrimEdits[channel]->setMinValue(TrimLimitsFor(cmMinScale).Min);
        TrimEdits[channel]->setMaxValue(TrimLimitsFor(cmMinScale).Max);
        TrimEdits[channel]->setIncrement(TrimIncrement);

        // Created after its trim field, so it lies on top of it.
        SetButtons[channel] = new QPushButton(QStringLiteral("Set"), this);
        SetButtons[channel]->setGeometry(x + 16, y + 148, 52, 25);
        // The channel is captured by value, since the loop variable is gone by the time of a
        // click.
        connect(SetButtons[channel], &QPushButton::clicked, this, Guarded([this, channel] { ButtonClick(channel); }));

        RangeLabels[channel] = new QLabel(this);
        RangeLabels[channel]->move(x + 80, y + 153);
        RangeLabels[channel]->hide();
    }
}

// Leaves the old card, then takes up the new one. Everything that concerns the old card must
// happen while Card and CalMode still describe it, that is, before the list entry is parsed.
void TMainFrm::AddressListChange()
{
    if (!CardFound) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Error: Card Not Found"),
                        QStringLiteral("This program requires that the Vantor-X be installed.  It was not found."),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // At the start there is no earlier card to leave, so there are no trims to write, no lock to
    // release and no message to show.
    if (FirstSelection) {
        FirstSelection = false;
    } else {
        // Writes the open trim fields to the old card while its lock is still held.
        CommitTrims();
        // activated also fires when the same entry is picked again. A lock still held would then
        // make the lock for the restore offered below refuse this very program.
        HeldLock.reset();
        // The new card's outputs move only when the user starts a trim step on it.
        timer->stop();
        ShowRangeSelectionLabels();
        AddMemoLine(QStringLiteral("New Card Selected: ") + AddressList->currentText());
    }
    const SelectedCard card = ParseCardListEntry(AddressList->currentText());
    // Both bases are set before the restore offer and SelectionReads, because the lock taken for
    // the restore uses Card.CardBase.
    Card.CardBase = card.CardBase;
    Card.CalBase = card.CalBase;
    OfferRestoreAfterInterruption(this, card.CardBase,
                                  [this] { return LockCardInWindow(this, Card.CardBase, "calib (restore)"); });
    SetCaption(CardName, card.Title);
    // ResizeCopyCombo and ClientHeight below work from this value, so it has to be current first.
    LastChannel = card.LastChannel;
    Card.SelectionReads();
    CalMode = cmChooseRanges;
    UpdateModeView();
    ResizeCopyCombo();
    SetClientHeight(ClientHeight(LastChannel));
}

// Adds or removes items only at the end, so the heading and the remaining channels stay in place.
// For a card with 8 channels LastChannel is 7 and the list ends with 9 items: the heading and "0"
// to "7".
void TMainFrm::ResizeCopyCombo()
{
    // Item 0 is the heading; item k names channel k - 1.
    while (CopyCombo->count() < LastChannel + 2)
        CopyCombo->addItem(QString::number(CopyCombo->count() - 1));
    while (CopyCombo->count() > LastChannel + 2)
        CopyCombo->removeItem(CopyCombo->count() - 1);
}

void TMainFrm::SetClientHeight(int height)
{
    setFixedSize(width(), height);
    // Panel3 stays aligned to the bottom edge.
    Panel3->setGeometry(0, height - Panel3Height, width(), Panel3Height);
}

void TMainFrm::AddMemoLine(const QString &line)
{
    // This separate cursor inserts at the end of the document wherever the user's own cursor or
    // selection is; only afterwards does the visible cursor move there, so that the new line
    // scrolls into view.
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(line);
    Memo1->moveCursor(QTextCursor::End);
    Memo1->ensureCursorVisible();
}
