// veldrv-sim: companion tool for the simulated cards.
#include "VeldrvSim.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

// A type that a signal handler may write while other code reads it.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void stopOnSignal(int)
{
    interrupted = 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Zeroed flags leave out SA_RESTART, so a blocking read or sleep ends early with EINTR once a
    // signal arrives.
    struct sigaction action{};
    action.sa_handler = stopOnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return veldrv::runVeldrvSim({argv + 1, argv + argc}, std::cout, std::cerr, isatty(STDOUT_FILENO) != 0,
                                 interrupted);
}
