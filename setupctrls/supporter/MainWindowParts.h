#pragma once

class QMenuBar;
class QWidget;

// The parts of an application's main window that the supporter and its windows work on.

// The client area, where the window's own controls live: a QMainWindow's central widget,
// otherwise the window itself.
QWidget *ClientArea(QWidget *mainWindow);

// The window's main menu, or null when it has none (never creates one).
QMenuBar *MainMenu(QWidget *mainWindow);
