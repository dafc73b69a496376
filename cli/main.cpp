// calib-cli: see Usage.h for what it does.
#include "Cli.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

std::atomic<bool> cancelled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The run stops at its next reading and puts the card's block back; further presses change
// nothing, so the block is never left half written.
void onInterrupt(int)
{
    cancelled = true;
}

} // namespace

int main(int argc, char **argv)
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a reading typed at the terminal is interrupted too.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    cli::Context context{std::cin, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1, &cancelled,
                         isatty(STDIN_FILENO) == 1, cli::programName(argc > 0 ? argv[0] : nullptr)};
    const int status = cli::run({argv + std::min(argc, 1), argv + argc}, context);
    std::cout.flush();
    return status;
}
