#pragma once

// Qt ends a program that cannot reach its windowing system with an abort (a core dump after
// a message about platform plugins). Between these two calls, made around the construction
// of the application object, that becomes one line on standard error,
// "PROGRAM: cannot connect to the display ...", and exit status 1. Qt's other messages from
// that time are held back and passed on by ReleaseDisplayMessages.

// Starts holding Qt's messages; returns argc so that it can run in a constructor's
// initializer list before QApplication's constructor.
int &HoldDisplayMessages(int &argc, char **argv);

void ReleaseDisplayMessages();
