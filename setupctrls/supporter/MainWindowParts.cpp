/*
 * Finds the client area and menu bar of a QMainWindow or a plain widget.
 */
#include "MainWindowParts.h"

#include <QMainWindow>
#include <QMenuBar>

QWidget *ClientArea(QWidget *mainWindow)
{
    if (auto *frame = qobject_cast<QMainWindow *>(mainWindow); frame && frame->centralWidget())
        return frame->centralWidget();
    return mainWindow;
}

QMenuBar *MainMenu(QWidget *mainWindow)
{
    // menuWidget() returns null without a menu, whereas menuBar() would create one.
    if (auto *frame = qobject_cast<QMainWindow *>(mainWindow))
        return qobject_cast<QMenuBar *>(frame->menuWidget());
    return mainWindow->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
}
