/*
 * Turns a signal number into the sentence that tells why a run stopped; a signal without its own
 * case is given by number.
 */
#include "StopReason.h"

#include <csignal>

namespace autocal {

std::string stopReason(int signal)
{
    switch (signal) {
    case SIGINT: return "stopped: Ctrl+C was pressed";
    case SIGQUIT: return "stopped: the quit key (Ctrl+\\) was pressed";
    case SIGHUP: return "stopped: the terminal was closed";
    case SIGTERM: return "stopped: the program was asked to end (SIGTERM)";
    default: return "stopped by signal " + std::to_string(signal);
    }
}

} // namespace autocal
