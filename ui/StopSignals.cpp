#include "StopSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// Only an async-signal-safe write; the GUI thread reads the number.
void onSignal(int signal)
{
    const char number = static_cast<char>(signal);
    if (::write(signalPipe[1], &number, 1) < 0) {
        // The pipe is full: an earlier signal is waiting to be handled already.
    }
}

} // namespace

void OnStopSignals(QObject *context, std::function<void(int signal)> handler)
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the default action stays
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char number = 0;
        while (::read(signalPipe[0], &number, 1) == 1)
            handler(number);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}
