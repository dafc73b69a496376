/*
 * Adds the automatic calibration to an existing calibration window: a button on its panel, two
 * separate windows and the connections between them. A card picked in the address list reaches
 * both windows, and changes made in the history window flow on to the automatic one by signals.
 * Signals and a lost display end a run through stopRun, while closing the calibration window
 * closes both windows through the event filter.
 */
#include "AutoCalEntry.h"

#include "HistoryWindow.h"
#include "MainUnit.h"

#include "Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QShortcut>

AutoCalEntry::AutoCalEntry(TMainFrm &frm, AutoCalWindow::Services services)
    : QObject(&frm)
    , m_frm(frm)
    , m_link(frm)
{
    // Between Done and Set All Ranges, a gap that no state of the window fills.
    AutoButton = new QPushButton(QStringLiteral("&Automatic..."), frm.Panel3);
    AutoButton->setObjectName(QStringLiteral("AutoButton"));
    AutoButton->setGeometry(300, 8, 75, 25);
    AutoButton->setToolTip(QStringLiteral("Calibrate automatically with a multimeter; calibration history (Alt+A)"));
    AutoButton->setEnabled(frm.CardFound);
    // A child created after its parent is already visible stays hidden until it is shown
    // explicitly.
    AutoButton->show();

    AutoWindow = new AutoCalWindow(m_link, std::move(services));
    History = new HistoryWindow(m_link);

    connect(AutoButton, &QPushButton::clicked, this, Guarded([this] { AutoButtonClick(); }));
    connect(AutoWindow, &AutoCalWindow::historyWanted, this, Guarded([this] { ShowHistory(); }));
    connect(History, &HistoryWindow::blockRestored, AutoWindow, &AutoCalWindow::blockChanged);
    connect(History, &HistoryWindow::tagChanged, AutoWindow, &AutoCalWindow::registerChanged);
    // TMainFrm connected its own handler in its constructor, and Qt calls slots in the order of
    // connection, so AddressListChange has run before these two windows look at the card.
    connect(frm.AddressList, &QComboBox::activated, AutoWindow, &AutoCalWindow::showCard);
    connect(frm.AddressList, &QComboBox::activated, History, &HistoryWindow::showCard);
    // A QShortcut works only within the window it belongs to by default, so each of the two gets
    // its own.
    for (QWidget *window : {static_cast<QWidget *>(&frm), static_cast<QWidget *>(AutoWindow)}) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), window);
        connect(shortcut, &QShortcut::activated, this, Guarded([this] { ShowHistory(); }));
    }
    frm.installEventFilter(this);
}

AutoCalEntry::~AutoCalEntry()
{
    // The windows have no parent to delete them. They go here, in the destructor's body, while
    // m_link, which they were built with, still exists.
    delete AutoWindow;
    delete History;
}

void AutoCalEntry::AutoButtonClick()
{
    // The card is refreshed before the window appears; raise and activateWindow matter when it is
    // already open behind another one.
    AutoWindow->showCard();
    AutoWindow->show();
    AutoWindow->raise();
    AutoWindow->activateWindow();
}

void AutoCalEntry::ShowHistory()
{
    if (AutoWindow->running())
        return;
    History->showCard();
    History->show();
    History->raise();
    History->activateWindow();
}

void AutoCalEntry::StopForSignal(int signal)
{
    AutoWindow->stopRun(autocal::stopReason(signal));
    // exit() only asks the event loop to end and returns here. SIGTERM, 15, gives exit code 143.
    QCoreApplication::exit(128 + signal);
}

void AutoCalEntry::StopForLostDisplay()
{
    AutoWindow->stopRun(autocal::DisplayLost, true);
}

bool AutoCalEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_frm && event->type() == QEvent::Close) {
        AutoWindow->close();
        History->close();
    }
    // The base class returns false, so the close event still reaches the calibration window
    // afterwards.
    return QObject::eventFilter(watched, event);
}
