// The calibration utility: one window over the cards the driver library finds.
#include "Application.h"
#include "AutoCalEntry.h"
#include "AutoCalServices.h"
#include "DisplayConnection.h"
#include "MainUnit.h"
#include "StopSignals.h"

int main(int argc, char **argv)
{
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Kordel Calibration Utility"));
    TMainFrm MainFrm;
    auto *entry = new AutoCalEntry(MainFrm, DefaultAutoCalServices()); // owned by the window
    OnStopSignals(&MainFrm, [entry](int signal) { entry->StopForSignal(signal); });
    OnDisplayLost([entry] { entry->StopForLostDisplay(); });
    MainFrm.show();
    return app.exec();
}
