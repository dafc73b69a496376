// The way from the calibration window to the automatic calibration and the history: a
// button in free space of its bottom panel (Alt+A) that opens the automatic calibration
// window, whose History... button (or Ctrl+H in either window) opens the history.
#pragma once

#include "AutoCalWindow.h"
#include "MainFrmCoupling.h"

#include <QObject>

class HistoryWindow;
class QPushButton;
class TMainFrm;

class AutoCalEntry : public QObject
{
    Q_OBJECT

public:
    // Owned by frm.
    AutoCalEntry(TMainFrm &frm, AutoCalWindow::Services services);
    ~AutoCalEntry() override;

    QPushButton *AutoButton;
    // Windows of their own, not children of the calibration window: that one is disabled
    // while they use the card.
    AutoCalWindow *AutoWindow;
    HistoryWindow *History;

    void AutoButtonClick();
    void ShowHistory();
    // A run going on ends as Cancel ends it, its record naming why, before the program ends:
    // for SIGTERM or SIGHUP (then the program exits with 128 + signal), or a lost display.
    void StopForSignal(int signal);
    void StopForLostDisplay();

protected:
    // Closing the calibration window ends the program: a run still going is cancelled
    // first, and the windows opened from it close with it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMainFrm &m_frm;
    MainFrmLink m_link; // all the windows know of the calibration window
};
