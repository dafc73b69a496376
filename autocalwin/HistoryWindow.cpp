/*
 * Lists the selected card's calibration events and lets the user open, approve or restore the
 * selected one. showCard reads the history into m_entries with one table row per entry, and
 * selectedEntry maps the current row back to its entry for the buttons and their handlers. Store
 * lookups start when the window is shown and are dropped when it is hidden; the register line's
 * read signal passes the asset it found on to the drift page. Restore compares a stored block with
 * the card, asks, and writes it while holding the card lock.
 */
#include "HistoryWindow.h"

#include "ApproveDialog.h"
#include "CalibrationWindowLink.h"
#include "CardRegisterLine.h"
#include "CertificateViewer.h"
#include "DriftPage.h"
#include "SetTagDialog.h"
#include "StoreWork.h"
#include "WindowPlacement.h"

#include "AutoCalText.h"
#include "HexText.h"
#include "LoginName.h"
#include "Record.h"
#include "Review.h"
#include "Signatories.h"
#include "RegisterAccess.h"
#include "Restore.h"
#include "RestorePlan.h"

#include "Application.h"
#include "MessageBoxes.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString PlaceKey = QStringLiteral("history/window");
constexpr QSize DefaultSize{620, 420};
// The most differences the restore's question lists; fewer where its screen has less room.
constexpr int MaxListedDifferences = 40;

// As many differences as the question can list and still fit window's screen.
int ListedDifferences(const QWidget *window)
{
    const int lineHeight = window->fontMetrics().lineSpacing();
    // The question's other lines, wrapped, its buttons, margins and frame.
    const int rest = 12 * lineHeight + 120;
    return std::clamp((window->screen()->availableGeometry().height() - rest) / lineHeight, 5, MaxListedDifferences);
}

// Columns comes last and so equals the number of columns, which the table is built with. The
// header labels in the constructor must keep this order.
enum Column { DateColumn, KindColumn, RangeColumn, VerdictColumn, Columns };

// Names the event in the table, and in lower case within the sentences of Restore.
QString KindName(autocal::EntryKind kind)
{
    switch (kind) {
    case autocal::EntryKind::Auto:
        return QStringLiteral("Automatic calibration");
    case autocal::EntryKind::Verify:
        return QStringLiteral("Verification");
    case autocal::EntryKind::Load:
        return QStringLiteral("Backup before a load");
    case autocal::EntryKind::Restore:
        return QStringLiteral("Backup before a restore");
    }
    return {};
}

// What the verdict column says of an event whose run did not end as runs do; empty otherwise.
QString EntryStateText(autocal::EntryState state)
{
    switch (state) {
    case autocal::EntryState::Interrupted:
        return QStringLiteral("Interrupted");
    case autocal::EntryState::Running:
        return QStringLiteral("Running");
    case autocal::EntryState::RecordMissing:
        return QStringLiteral("Record missing");
    // A closed run yields the empty text, on which showCard goes on to the record's problem or
    // verdict.
    case autocal::EntryState::Closed:
        break;
    }
    return {};
}

} // namespace

HistoryWindow::HistoryWindow(CalibrationWindowLink &link, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_link(link)
    , m_signatoryWork(new StoreWork(this))
{
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QStringLiteral("Calibration History"));

    auto *layout = new QVBoxLayout(this);
    CardLabel = new QLabel(this);
    layout->addWidget(CardLabel);
    auto *registerRow = new QHBoxLayout;
    Register = new CardRegisterLine(this);
    SetTagButton = new QPushButton(QStringLiteral("Set &Tag..."), this);
    SetTagButton->setToolTip(QStringLiteral("Give the card an asset tag in the lab's records store"));
    registerRow->addWidget(Register, 1);
    registerRow->addWidget(SetTagButton, 0, Qt::AlignTop);
    layout->addLayout(registerRow);

    // Pages of the card's record: its events, and room for more views of them.
    Pages = new QTabWidget(this);
    EventsPage = new QWidget(Pages);
    auto *events = new QVBoxLayout(EventsPage);
    Entries = new QTableWidget(0, Columns, EventsPage);
    Entries->setHorizontalHeaderLabels(
        {QStringLiteral("Date (UTC)"), QStringLiteral("Kind"), QStringLiteral("Range"), QStringLiteral("Verdict")});
    Entries->verticalHeader()->hide();
    Entries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Entries->setSelectionBehavior(QAbstractItemView::SelectRows);
    Entries->setSelectionMode(QAbstractItemView::SingleSelection);
    Entries->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Entries->horizontalHeader()->setStretchLastSection(true);
    events->addWidget(Entries, 1);

    auto *buttons = new QHBoxLayout;
    CertificateButton = new QPushButton(QStringLiteral("&Open Certificate"), EventsPage);
    RestoreFoundButton = new QPushButton(QStringLiteral("Restore As &Found..."), EventsPage);
    RestoreFoundButton->setToolTip(QStringLiteral("Bring back the block the card held before this event"));
    RestoreLeftButton = new QPushButton(QStringLiteral("Restore As &Left..."), EventsPage);
    RestoreLeftButton->setToolTip(QStringLiteral("Bring back the block this event left on the card"));
    ApproveButton = new QPushButton(QStringLiteral("&Approve..."), EventsPage);
    ApproveButton->setToolTip(QStringLiteral("Approve this certificate and sign it with your key"));
    // Stays hidden until lookUpSignatory has found the user among the signatories; whether it can
    // be clicked is a separate matter, settled by selectionChanged.
    ApproveButton->hide();
    buttons->addWidget(CertificateButton);
    buttons->addWidget(ApproveButton);
    buttons->addWidget(RestoreFoundButton);
    buttons->addWidget(RestoreLeftButton);
    buttons->addStretch(1);
    events->addLayout(buttons);
    Pages->addTab(EventsPage, QStringLiteral("&Events"));
    DriftTab = new DriftPage(Pages);
    Pages->addTab(DriftTab, QStringLiteral("&Drift"));
    layout->addWidget(Pages, 1);

    auto *bottom = new QHBoxLayout;
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setWordWrap(true);
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    bottom->addWidget(StatusLabel, 1);
    bottom->addWidget(CloseButton, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    connect(Entries, &QTableWidget::itemSelectionChanged, this, &HistoryWindow::selectionChanged);
    connect(CertificateButton, &QPushButton::clicked, this, Guarded([this] { CertificateButtonClick(); }));
    connect(ApproveButton, &QPushButton::clicked, this, Guarded([this] { ApproveButtonClick(); }));
    connect(RestoreFoundButton, &QPushButton::clicked, this, Guarded([this] {
                if (const autocal::HistoryEntry *entry = selectedEntry())
                    Restore(autocal::readAsFound(*entry), QStringLiteral("as found by"));
            }));
    // The block left on the card is optional, unlike the one found: with none to read, the click
    // does nothing.
    connect(RestoreLeftButton, &QPushButton::clicked, this, Guarded([this] {
                if (const autocal::HistoryEntry *entry = selectedEntry())
                    if (const std::optional<CalImage> block = autocal::readAsLeft(*entry))
                        Restore(*block, QStringLiteral("as left by"));
            }));
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    connect(SetTagButton, &QPushButton::clicked, this, Guarded([this] { SetTagButtonClick(); }));
    connect(Register, &CardRegisterLine::read, this, &HistoryWindow::updateSetTagButton);
    // The drift is looked up by asset, so it has to wait until the register line has read which
    // asset the card is.
    connect(Register, &CardRegisterLine::read, this, [this] { DriftTab->lookUp(Register->asset()); });
    // The window is not visible yet, so this fills the event table and leaves the store lookups to
    // showEvent.
    showCard();
    RestoreWindowPlace(this, PlaceKey, DefaultSize);
}

void HistoryWindow::closeEvent(QCloseEvent *event)
{
    // As the Automatic window: only a window on the screen has a place of its own.
    if (isVisible())
        SaveWindowPlace(this, PlaceKey);
    QWidget::closeEvent(event);
}

void HistoryWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is brought back;
    // those start no new lookups.
    if (!event->spontaneous()) {
        lookUpRegister(m_link.selectedCard());
        updateSetTagButton();
        lookUpSignatory();
    }
}

void HistoryWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // What is still being read would arrive at a hidden window, so it is dropped; showEvent starts
    // the lookups afresh. Minimising is spontaneous and leaves them running.
    if (!event->spontaneous()) {
        Register->drop();
        DriftTab->drop();
        m_signatoryWork->drop();
    }
}

// The one way to start the register lookup here, so that the drift page changes along with it and
// never keeps the previous card's chart. With a card the page waits for the read signal; without
// one it is emptied at once.
void HistoryWindow::lookUpRegister(const std::optional<cardmodel::FoundCard> &card)
{
    Register->lookUp(card);
    if (card)
        DriftTab->waitForAsset();
    else
        DriftTab->lookUp(std::nullopt);
}

void HistoryWindow::showStoreNotice(const QString &line)
{
    StatusLabel->setText(line);
}

void HistoryWindow::updateSetTagButton()
{
    // Off during a read because the dialog starts from the tag of the asset being read. The read
    // signal calls this again to switch the button on.
    SetTagButton->setEnabled(m_link.selectedCard() && !Register->reading());
}

void HistoryWindow::SetTagButtonClick()
{
    const std::optional<cardmodel::FoundCard> card = m_link.selectedCard();
    // open() does not block, so a click can get here while an earlier dialog is still up; that one
    // is kept.
    if (!card || TagDialog)
        return;
    const records::CardInfo info{{records::thisStation(), card->key.deviceId, card->key.cardBase}, card->model,
                                 card->pciSlot, {}};
    const std::optional<records::Asset> &asset = Register->asset();
    TagDialog = new SetTagDialog(info, asset ? QString::fromStdString(asset->tag) : QString(), this);
    TagDialog->setAttribute(Qt::WA_DeleteOnClose);
    // Runs when the dialog ends, long after this method has returned. The dialog can still be
    // asked for its text, since deletion on close is deferred to the event loop.
    connect(TagDialog, &QDialog::finished, this, [this, dialog = TagDialog.data()](int result) {
        if (result == QDialog::Accepted) {
            StatusLabel->setText(dialog->changeText());
            emit tagChanged();
        }
        // Read again whatever came of it: a cancelled write may have reached the store.
        if (isVisible()) {
            lookUpRegister(m_link.selectedCard());
            updateSetTagButton();
        }
    });
    TagDialog->open();
}

// Rebuilds the whole page for the card selected now, and is called again after an approval and
// after a restore, whether it worked or failed. Rows and m_entries are filled in the same order
// and must stay so, because selectedEntry uses the row number as the index. The selection goes
// back to the first row.
void HistoryWindow::showCard()
{
    Entries->setRowCount(0);
    m_entries.clear();
    const std::optional<cardmodel::FoundCard> card = m_link.selectedCard();
    // Hidden, the window reads the store once shown.
    if (isVisible()) {
        lookUpRegister(card);
        updateSetTagButton();
    }
    if (!card) {
        CardLabel->setText(QStringLiteral("No card found."));
        // Emptying the table need not change the selection, so the buttons are switched off
        // explicitly.
        selectionChanged();
        return;
    }
    CardLabel->setText(QStringLiteral("History of the %1 at %2")
                           .arg(QString::fromStdString(card->model),
                                QString::fromStdString(cardmodel::hexText(card->key.cardBase))));
    autocal::HistoryListing history;
    try {
        // If this throws, history stays empty: the error joins the card's label and the table is
        // left without rows.
        history = autocal::readHistory(card->key);
    } catch (const std::exception &error) {
        CardLabel->setText(CardLabel->text() + QLatin1Char('\n') + QString::fromStdString(error.what()));
    }
    // What was left out is said, one line each, so that nothing vanishes without a word.
    for (const std::string &line : history.leftOut)
        CardLabel->setText(CardLabel->text() + QLatin1Char('\n') + QString::fromStdString(line));
    m_entries = std::move(history.entries);
    for (const autocal::HistoryEntry &entry : m_entries) {
        const int row = Entries->rowCount();
        Entries->insertRow(row);
        QString date = QString::fromStdString(entry.timeUtc);
        // Turns "2026-12-16T07:01:02Z" into "2026-12-16 07:01:02"; the column's header already
        // says UTC.
        date.replace(QLatin1Char('T'), QLatin1Char(' ')).remove(QLatin1Char('Z'));
        Entries->setItem(row, DateColumn, new QTableWidgetItem(date));
        Entries->setItem(row, KindColumn, new QTableWidgetItem(KindName(entry.kind)));
        const autocal::EntrySummary summary = autocal::summarizeEntry(entry);
        Entries->setItem(row, RangeColumn, new QTableWidgetItem(summary.range ? RangeTexts().value(*summary.range) : QString()));
        // The first text that applies wins: the state of an unfinished run, then a problem with
        // its record, then the verdict. Traceability, approval and another owner are added behind
        // whichever it was.
        QString verdict = EntryStateText(entry.state);
        if (verdict.isEmpty())
            verdict = !summary.problem.empty() ? QStringLiteral("record ") + QString::fromStdString(summary.problem)
                      : summary.verdict  ? VerdictText(*summary.verdict)
                                         : QString();
        if (!summary.traceability.empty())
            verdict += QStringLiteral(" (%1)").arg(QString::fromStdString(summary.traceability));
        // Draft or approved is said of entries that have a verdict; a plain backup without one
        // gets neither word.
        if (summary.verdict)
            verdict += records::approvedInFolder(entry) ? QStringLiteral(", approved") : QStringLiteral(", draft");
        if (!entry.otherOwner.empty())
            verdict += QStringLiteral(" (made by user %1)").arg(QString::fromStdString(entry.otherOwner));
        // With no text in front, an addition starts with a blank, as in " (made by user ...)";
        // trimmed removes it.
        Entries->setItem(row, VerdictColumn, new QTableWidgetItem(verdict.trimmed()));
    }
    if (!m_entries.empty())
        Entries->selectRow(0);
    // Selecting a row already signals a change, but an empty history has no row to select and
    // still needs its buttons updated.
    selectionChanged();
}

// The pointer leads into m_entries and dangles once showCard replaces them, so callers fetch it
// anew and do not keep it.
const autocal::HistoryEntry *HistoryWindow::selectedEntry() const
{
    const int row = Entries->currentRow();
    // The current row can outlive the selection, so it counts only while it is selected as well.
    if (row < 0 || row >= int(m_entries.size()) || !Entries->selectionModel()->isRowSelected(row, {}))
        return nullptr;
    return &m_entries[row];
}

// Sets each button by what the entry's folder holds at this moment. A file that appears or goes
// later is noticed at the next selection or showCard.
void HistoryWindow::selectionChanged()
{
    const autocal::HistoryEntry *entry = selectedEntry();
    CertificateButton->setEnabled(entry && std::filesystem::exists(entry->folder / "certificate.pdf"));
    // Approval needs a closed run of the user's own, with a record and not approved before. An
    // interrupted run or another user's event leaves the button grey.
    ApproveButton->setEnabled(entry && entry->state == autocal::EntryState::Closed && entry->otherOwner.empty() &&
                              std::filesystem::exists(entry->folder / "record.json") &&
                              !records::approvedInFolder(*entry));
    RestoreFoundButton->setEnabled(entry != nullptr);
    RestoreLeftButton->setEnabled(entry && std::filesystem::exists(entry->folder / "as-left.bin"));
}

void HistoryWindow::CertificateButtonClick()
{
    const autocal::HistoryEntry *entry = selectedEntry();
    if (!entry)
        return;
    OpenCertificate(this, entry->folder / "certificate.pdf");
}

void HistoryWindow::lookUpSignatory()
{
    // The login is taken here on the calling thread, and the worker gets its own copy. The answer
    // sets just the button's visibility, so a selection made in the meantime keeps its enabled
    // state.
    m_signatoryWork->start<bool>(
        [login = autocal::loginName()](records::Store &store) { return records::findSignatory(store, login).has_value(); },
        [this](const bool &signatory) { ApproveButton->setVisible(signatory); },
        // The store's line is the register's to say.
        [this](std::exception_ptr) { ApproveButton->hide(); });
}

void HistoryWindow::ApproveButtonClick()
{
    const autocal::HistoryEntry *entry = selectedEntry();
    // One approval at a time: the dialog is opened without blocking, so the button could be
    // clicked again behind it.
    if (!entry || Approval)
        return;
    Approval = new ApproveDialog(autocal::certificateNumber(*entry), this);
    Approval->setAttribute(Qt::WA_DeleteOnClose);
    connect(Approval, &QDialog::finished, this, [this, dialog = Approval.data()](int result) {
        if (result != QDialog::Accepted)
            return;
        StatusLabel->setText(dialog->approvalText());
        // Reads the folders again, so that the entry's verdict changes from draft to approved and
        // its Approve button goes grey.
        showCard();
    });
    Approval->open();
}

// Puts block on the card after showing what would change. The refusals come first, then the lock,
// the comparison and the question, and last the write; what is the phrase joining the block to its
// event in the messages, such as "as found by".
void HistoryWindow::Restore(const CalImage &block, const QString &what)
{
    const autocal::HistoryEntry *entry = selectedEntry();
    const std::optional<cardmodel::FoundCard> card = m_link.selectedCard();
    if (!entry || !card)
        return;
    // selectionChanged enables the restore buttons without looking at trusted, so the refusal
    // rests on this test.
    if (!entry->trusted) {
        ShowErrorBox(this, QStringLiteral("This event was made by user %1, who could have put any block in it; "
                                          "it is not restored.")
                               .arg(QString::fromStdString(entry->otherOwner)));
        return;
    }
    // Asked before the lock is taken, as a trim step is still changing the card's values and has
    // to be ended by the user.
    if (m_link.inTrimStep()) {
        ShowErrorBox(this, QStringLiteral("A trim step is running in the calibration window. Finish it with Done, "
                                          "then restore."));
        return;
    }
    // Held from the first look at the card, so the changes asked about are the changes written.
    const cardmodel::CardLock lock = m_link.lockCard("calib (restore)");
    const CalImage current = CardRegisters(*card).ReadBlock();
    const std::vector<autocal::BlockDifference> differences = autocal::blockDifferences(current, block);
    // Built now because the last message needs it after showCard has rebuilt the table and
    // m_entries, when neither entry nor its row can be used any more.
    const QString event = QStringLiteral("the %1 of %2")
                              .arg(KindName(entry->kind).toLower(), Entries->item(Entries->currentRow(), DateColumn)->text());
    // With nothing to change there is no write, and so no further backup in the history.
    if (differences.empty()) {
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("The card already holds the block %1 %2.").arg(what, event));
        return;
    }
    // Range registers first: a changed range matters more than a trim step.
    QStringList lines, trims;
    for (const autocal::BlockDifference &difference : differences) {
        (difference.what == autocal::BlockDifference::What::RangeRegister ? lines : trims)
            << QString::fromStdString(autocal::differenceText(difference));
    }
    lines << trims;
    const int listable = ListedDifferences(this);
    // With 45 differences and room for 40, the first 40 are listed, followed by "... and 5 more".
    // Since trims stand at the end, they are the first to be cut.
    QString listed = lines.mid(0, listable).join(QLatin1Char('\n'));
    if (lines.size() > listable)
        listed += QStringLiteral("\n... and %1 more").arg(lines.size() - listable);
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("Restore the calibration block %1 %2?\n\nWhat changes (now -> after the restore):\n%3\n\n"
                                   "The block the card holds now is kept in its history first.")
                        .arg(what, event, listed),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Pressing Enter by reflex must not overwrite the card's calibration.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;

    // Each way out from here has to release the workflow again, the exception's path included.
    m_link.holdWorkflow();
    try {
        autocal::RegisterAccess access(CardRegisters(*card));
        autocal::restoreBlock(access, card->key, block);
    } catch (...) {
        m_link.releaseWorkflow();
        // The failed restore may already have added its backup to the history, so the list is read
        // again before the error goes on to the caller.
        showCard();
        throw;
    }
    m_link.releaseWorkflow();
    showCard();
    // Sent once the workflow is released and the list is up to date, and before the message box,
    // which would hold listeners up until it is closed.
    emit blockRestored();
    QMessageBox::information(this, windowTitle(),
                             QStringLiteral("Restored: the card holds the calibration block %1 %2. The block it "
                                            "held before is kept in its history.")
                                 .arg(what, event));
}
