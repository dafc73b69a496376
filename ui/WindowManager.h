#pragma once
// Working with the window manager, or without one.

class QWidget;

// Whether a window manager looks after the program's windows: frames, maximizing, focus. On a
// bare X server nothing does, and a window that should fill the screen must size itself.
bool WindowManagerPresent();

// Shows a main window maximized. Its present geometry (the designed one) stays what the window
// returns to when the user restores it; only where nothing maximizes windows does it fill the
// work area of its screen itself.
void ShowMaximized(QWidget *window);
