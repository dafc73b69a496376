// The calibration utility: one window over the cards the driver library finds.
#include "Application.h"
#include "AutoCalEntry.h"
#include "AutoCalServices.h"
#include "DisplayConnection.h"
#include "MainUnit.h"
#include "Mirror.h"
#include "StopSignals.h"

#include <cstdio>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Kordel Calibration Utility"));
    // Every event of a card's history also goes to the records store as it happens.
    records::mirrorHistory([](const std::string &line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    TMainFrm MainFrm;
    auto *entry = new AutoCalEntry(MainFrm, DefaultAutoCalServices()); // owned by the window
    OnStopSignals(&MainFrm, [entry](int signal) { entry->StopForSignal(signal); });
    OnDisplayLost([entry] { entry->StopForLostDisplay(); });
    MainFrm.show();
    return app.exec();
}
