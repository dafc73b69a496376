#pragma once
#include <QString>

// Shows a window saying the program is still being built; returns the event loop's result.
int runPlaceholderWindow(int argc, char **argv, const QString &title);
