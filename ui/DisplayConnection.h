#pragma once

#include <functional>

// Qt ends a program that cannot reach its windowing system with an abort (a core dump after
// a message about platform plugins). Between these two calls, made around the construction
// of the application object, that becomes one line on standard error,
// "PROGRAM: cannot connect to the display ...", and exit status 1. Qt's other messages from
// that time are held back and passed on by ReleaseDisplayMessages.

// Starts holding Qt's messages; returns argc so that it can run in a constructor's
// initializer list before QApplication's constructor.
int &HoldDisplayMessages(int &argc, char **argv);

void ReleaseDisplayMessages();

// A display that goes away while the program runs (the X server ends, a dropped ssh -X, a
// logout) makes Qt end the program with status 1 straight from its event processing. Once this
// is called, handler runs first, once, on the GUI thread; the window system is gone by then,
// so it must not show or wait for anything of it.
void OnDisplayLost(std::function<void()> handler);
