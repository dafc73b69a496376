#pragma once
#include "TSupportForm.h"

#include <QSize>

class QLabel;
class QPushButton;
class QTextEdit;

// The help window: the instructions as formatted text and the Start button of the guided tour.
class THelpForm : public TSupportForm
{
    Q_OBJECT

public:
    explicit THelpForm(QWidget *owner);

    QTextEdit *HelpRich = nullptr;
    QLabel *HelpLabel = nullptr;
    QPushButton *CloseButton = nullptr;   // the help window has none
    QPushButton *StartButton = nullptr;

    // Hides the window and sends WM_STARTTOUR to the first board image among the main
    // window's direct child controls.
    void StartButtonClick(QObject *Sender);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool placed_ = false;   // centred over the main window at the first showing only
};

// The factor by which the help window grows on a screen of this size: the smaller of
// height / 450 and width / 800, at least 1.
double HelpScreenScale(const QSize &screen);

// A client size multiplied by the scale, rounded to the nearest with halves to even.
QSize ScaleClientSize(const QSize &client, double scale);

// The help window, hidden, for the supporter's settings (see BuildHelpDocument).
THelpForm *BuildHelpForm(QWidget *owner, const QString &companyName, const QString &cardName,
                         const QString &seriesSuffix, bool multiPort, bool listHint);
