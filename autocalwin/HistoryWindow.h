// The calibration history of the card selected in the calibration window: its asset tag,
// interval and due date from the lab's register (a tag is set here too), and on the Events
// page its automatic runs, verifications and the backups kept before loads and restores,
// newest first, each certificate a draft until approved; on the Drift page its channels'
// as-found errors over its runs. A certificate opens in the desktop's viewer, and a signatory of
// the lab approves it here; an earlier block can be brought back. The records store's
// lines for the user show in the status line at the bottom. Esc closes it; it opens where it
// was left, kept in the program's settings.
#pragma once

#include "History.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;
class ApproveDialog;
class CalibrationWindowLink;
class CardRegisterLine;
class DriftPage;
class SetTagDialog;
class StoreWork;

class HistoryWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryWindow(CalibrationWindowLink &link, QWidget *parent = nullptr);

    // Lists the events of the card now selected in the calibration window.
    void showCard();

    // Shows a line of the records store's for the user in the status line.
    void showStoreNotice(const QString &line);

    QLabel *CardLabel;
    CardRegisterLine *Register; // asset tag, interval, due date
    QPushButton *SetTagButton;
    QPointer<SetTagDialog> TagDialog; // while open
    QTabWidget *Pages;
    QWidget *EventsPage;
    QTableWidget *Entries; // date, kind, range, verdict
    QPushButton *CertificateButton;
    QPushButton *ApproveButton; // shown to the lab's signatories
    QPointer<ApproveDialog> Approval; // while open
    QPushButton *RestoreFoundButton; // the block the event found: undoes it
    QPushButton *RestoreLeftButton;  // the block the event left
    DriftPage *DriftTab; // each channel's as-found error over the card's runs
    QPushButton *CloseButton;
    QLabel *StatusLabel; // what was last done to the card's register, or the store's last line

    // The selected event, when one is.
    const autocal::HistoryEntry *selectedEntry() const;

signals:
    // A restore wrote the card's calibration block.
    void blockRestored();
    // The card's asset tag was set.
    void tagChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Reads the card's line of the register, then its drift.
    void lookUpRegister(const std::optional<cardmodel::FoundCard> &card);
    void SetTagButtonClick();
    void updateSetTagButton();
    void selectionChanged();
    void CertificateButtonClick();
    // Shows Approve... when this login is one of the lab's signatories, as the store says.
    void lookUpSignatory();
    void ApproveButtonClick();
    // Shows what changes, asks, keeps the card's block as a backup, then writes block.
    void Restore(const CalImage &block, const QString &what);

    CalibrationWindowLink &m_link;
    std::vector<autocal::HistoryEntry> m_entries;
    StoreWork *m_signatoryWork;
};
