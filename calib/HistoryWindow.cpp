/*
 * Shows the stored calibration entries of the selected card and offers actions on the chosen one.
 * showCard fills m_entries and the table in the same order, so a row number is also an index into
 * m_entries. Each change of selection passes through selectionChanged, which sets the buttons, and
 * the certificate handler looks the entry up again through selectedEntry.
 */
#include "HistoryWindow.h"

#include "MainFrmCoupling.h"
#include "MainUnit.h"

#include "Application.h"
#include "MessageBoxes.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The order must match the header labels; Columns comes last and so equals the number of columns.
enum Column { DateColumn, KindColumn, RangeColumn, VerdictColumn, Columns };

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
    // Reached only by a value outside the enumeration. With no default case, compilers can warn
    // when a new kind is not handled.
    return {};
}

} // namespace

HistoryWindow::HistoryWindow(TMainFrm &frm, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_frm(frm)
{
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QStringLiteral("Calibration History"));
    resize(620, 360);

    auto *layout = new QVBoxLayout(this);
    CardLabel = new QLabel(this);
    layout->addWidget(CardLabel);
    Entries = new QTableWidget(0, Columns, this);
    Entries->setHorizontalHeaderLabels(
        {QStringLiteral("Date (UTC)"), QStringLiteral("Kind"), QStringLiteral("Range"), QStringLiteral("Verdict")});
    Entries->verticalHeader()->hide();
    Entries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Entries->setSelectionBehavior(QAbstractItemView::SelectRows);
    Entries->setSelectionMode(QAbstractItemView::SingleSelection);
    Entries->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Entries->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Entries, 1);

    auto *buttons = new QHBoxLayout;
    CertificateButton = new QPushButton(QStringLiteral("&Open Certificate"), this);
    RestoreButton = new QPushButton(QStringLiteral("&Restore..."), this);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(CertificateButton);
    buttons->addWidget(RestoreButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    connect(Entries, &QTableWidget::itemSelectionChanged, this, &HistoryWindow::selectionChanged);
    connect(CertificateButton, &QPushButton::clicked, this, Guarded([this] { CertificateButtonClick(); }));
    connect(RestoreButton, &QPushButton::clicked, this, Guarded([this] { RestoreButtonClick(); }));
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // Comes last, because showCard uses the label, the table and the buttons created above.
    showCard();
}

void HistoryWindow::showCard()
{
    // Rows and entries are emptied together, so that without a card no row of the previous one
    // stays behind.
    Entries->setRowCount(0);
    m_entries.clear();
    if (!HasCard(m_frm)) {
        CardLabel->setText(QStringLiteral("No card found."));
        selectionChanged();
        return;
    }
    const autocal::CardKey key = SelectedCardKey(m_frm);
    // The address is formatted on its own so that toUpper leaves the rest of the sentence alone:
    // 0xd800 appears as "D800", and 0x300 is padded to "0300".
    CardLabel->setText(QStringLiteral("History of the %1 at %2")
                           .arg(SelectedCardModel(m_frm))
                           .arg(QStringLiteral("%1").arg(key.cardBase, 4, 16, QLatin1Char('0')).toUpper()));
    // The entries are complete before the first row is added, so a selection signal during the
    // filling finds valid data.
    m_entries = autocal::listEntries(key);
    for (const autocal::HistoryEntry &entry : m_entries) {
        const int row = Entries->rowCount();
        Entries->insertRow(row);
        QString date = QString::fromStdString(entry.timeUtc);
        // A time written as "T14:05:09Z" becomes " 14:05:09"; the column header already says UTC.
        date.replace(QLatin1Char('T'), QLatin1Char(' ')).remove(QLatin1Char('Z'));
        Entries->setItem(row, DateColumn, new QTableWidgetItem(date));
        Entries->setItem(row, KindColumn, new QTableWidgetItem(KindName(entry.kind)));
        Entries->setItem(row, RangeColumn, new QTableWidgetItem);
        Entries->setItem(row, VerdictColumn, new QTableWidgetItem);
    }
    if (!m_entries.empty())
        Entries->selectRow(0);
    // With an empty list no row gets selected, so this direct call is what makes sure the buttons
    // are disabled.
    selectionChanged();
}

const autocal::HistoryEntry *HistoryWindow::selectedEntry() const
{
    const int row = Entries->currentRow();
    // A table can keep a current row after its selection was cleared, hence the extra test of the
    // selection itself.
    if (row < 0 || row >= int(m_entries.size()) || !Entries->selectionModel()->isRowSelected(row, {}))
        return nullptr;
    // The pointer goes into m_entries and is valid only until the next showCard.
    return &m_entries[row];
}

void HistoryWindow::selectionChanged()
{
    const autocal::HistoryEntry *entry = selectedEntry();
    // The file is looked for when the selection changes, so a certificate that appears later
    // enables the button only at the next selection or refresh.
    CertificateButton->setEnabled(entry && std::filesystem::exists(entry->folder / "certificate.pdf"));
    RestoreButton->setEnabled(entry != nullptr);
}

void HistoryWindow::CertificateButtonClick()
{
    const autocal::HistoryEntry *entry = selectedEntry();
    if (!entry)
        return;
    const QString pdf = QString::fromStdString((entry->folder / "certificate.pdf").string());
    // fromLocalFile escapes characters such as # that would otherwise cut the path short. When no
    // viewer starts, the message gives the path so that the file can be opened by hand.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(pdf)))
        ShowErrorBox(this, QStringLiteral("No viewer for PDF files could be started. The certificate is %1.").arg(pdf));
}

void HistoryWindow::RestoreButtonClick()
{
}
