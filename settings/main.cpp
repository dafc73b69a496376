// The setup guide for the Vantor and Sebrin analog-output cards.
#include "Application.h"
#include "WindowManager.h"
#include "template.h"

int main(int argc, char **argv)
{
    Application app(argc, argv);
    // The error box is captioned with the program's name, as no other title is given.
    app.setTitle(QCoreApplication::applicationName());
    TMainForm MainForm;
    // Maximized; restoring it returns to the designed bounds.
    ShowMaximized(&MainForm);
    return app.exec();
}
