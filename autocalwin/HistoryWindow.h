// The calibration history of the card selected in the calibration window: its automatic
// runs, verifications and the backups kept before loads and restores, newest first. A
// certificate opens in the desktop's viewer; an earlier block can be brought back.
#pragma once

#include "History.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class CalibrationWindowLink;

class HistoryWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryWindow(CalibrationWindowLink &link, QWidget *parent = nullptr);

    // Lists the events of the card now selected in the calibration window.
    void showCard();

    QLabel *CardLabel;
    QTableWidget *Entries; // date, kind, range, verdict
    QPushButton *CertificateButton;
    QPushButton *RestoreFoundButton; // the block the event found: undoes it
    QPushButton *RestoreLeftButton;  // the block the event left
    QPushButton *CloseButton;

    // The selected event, when one is.
    const autocal::HistoryEntry *selectedEntry() const;

signals:
    // A restore wrote the card's calibration block.
    void blockRestored();

private:
    void selectionChanged();
    void CertificateButtonClick();
    // Shows what changes, asks, keeps the card's block as a backup, then writes block.
    void Restore(const CalImage &block, const QString &what);

    CalibrationWindowLink &m_link;
    std::vector<autocal::HistoryEntry> m_entries;
};
