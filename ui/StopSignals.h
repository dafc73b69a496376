#pragma once
// SIGTERM and SIGHUP (a logout, a closed terminal, a system going down) end a program where it
// stands. Between OnStopSignals and the program's end they reach it instead as a call of
// handler(signal) on the GUI thread, from the event loop, so that it can finish what it does
// to the hardware first; the handler decides how the program ends.

#include <functional>

class QObject;

// context owns the watch (it lives on the GUI thread).
void OnStopSignals(QObject *context, std::function<void(int signal)> handler);
