/*
 * Creates the QApplication before the label, as widgets need one, and runs until the label's
 * window is closed.
 */
#include "PlaceholderWindow.h"

#include <QApplication>
#include <QLabel>

int runPlaceholderWindow(int argc, char **argv, const QString &title)
{
    QApplication app(argc, argv);
    QLabel label(title + QStringLiteral(" is not built yet."));
    label.setWindowTitle(title);
    label.setMargin(40);
    label.show();
    return app.exec();
}
