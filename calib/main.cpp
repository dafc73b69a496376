// The calibration utility: one window over the cards the driver library finds.
#include "Application.h"
#include "AutoCalEntry.h"
#include "AutoCalServices.h"
#include "MainUnit.h"

int main(int argc, char **argv)
{
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Kordel Calibration Utility"));
    TMainFrm MainFrm;
    new AutoCalEntry(MainFrm, DefaultAutoCalServices()); // owned by the window
    MainFrm.show();
    return app.exec();
}
