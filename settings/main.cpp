// The setup guide for the Vantor and Sebrin analog-output cards.
#include "Application.h"
#include "template.h"

#include <QScreen>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    // The error box is captioned with the program's name, as no other title is given.
    app.setTitle(QCoreApplication::applicationName());
    TMainForm MainForm;
    // Maximized over the work area; the geometry also holds where no window manager maximizes.
    if (const QScreen *screen = MainForm.screen())
        MainForm.setGeometry(screen->availableGeometry());
    MainForm.showMaximized();
    return app.exec();
}
