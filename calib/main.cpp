// The calibration utility: one window over the cards the driver library finds.
#include "Application.h"
#include "AutoCalEntry.h"
#include "AutoCalServices.h"
#include "DisplayConnection.h"
#include "HistoryWindow.h"
#include "MainUnit.h"
#include "MessageBoxes.h"
#include "Mirror.h"
#include "Station.h"
#include "StopSignals.h"
#include "StoreNotices.h"

#include <iostream>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Kordel Calibration Utility"));
    // Every row the station writes carries its name: one that cannot be used runs nothing.
    if (const std::string problem = records::stationProblem(); !problem.empty()) {
        std::cerr << "calib: " << problem << '\n';
        ShowErrorBox(nullptr, QString::fromStdString(problem));
        return 2;
    }
    // Every event of a card's history also goes to the records store as it happens; what the
    // user is to know of that (an event kept while the store cannot be reached, kept events
    // uploaded) goes to standard error and, once the windows are up, into them.
    auto *notices = new StoreNotices; // lives as long as the process, as the copying does
    records::mirrorHistory([notices](const std::string &line) { notices->tell(line); });
    TMainFrm MainFrm;
    auto *entry = new AutoCalEntry(MainFrm, DefaultAutoCalServices()); // owned by the window
    QObject::connect(notices, &StoreNotices::told, entry->AutoWindow, &AutoCalWindow::showStoreNotice);
    QObject::connect(notices, &StoreNotices::told, entry->History, &HistoryWindow::showStoreNotice);
    OnStopSignals(&MainFrm, [entry](int signal) { entry->StopForSignal(signal); });
    OnDisplayLost([entry] { entry->StopForLostDisplay(); });
    MainFrm.show();
    return app.exec();
}
