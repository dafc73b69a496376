// calib-cli: see Usage.h for what it does.
#include "Cli.h"
#include "Mirror.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

std::atomic<bool> cancelled{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "set from a signal handler");

// A run stops at its next reading and puts the card's block back, as a cancel does; further
// signals change nothing, so the block is never left half written.
void onStopSignal(int signal)
{
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    cancelled = true;
}

} // namespace

int main(int argc, char **argv)
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a reading typed at the terminal is interrupted too.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
    // A reader of the output that goes away ends no run half way: the writes fail instead.
    std::signal(SIGPIPE, SIG_IGN);

    // Every event of the card's history also goes to the records store as it happens.
    records::mirrorHistory([](const std::string &line) { std::cerr << line << "\n"; });

    cli::Context context{std::cin,  std::cout, std::cerr, isatty(STDOUT_FILENO) == 1, &cancelled, &stopSignal,
                         isatty(STDIN_FILENO) == 1, cli::programName(argc > 0 ? argv[0] : nullptr)};
    const int status = cli::run({argv + std::min(argc, 1), argv + argc}, context);
    std::cout.flush();
    // What was stopped is finished and reported; the shell learns of the signal as usual.
    if (const int signal = stopSignal.load())
        return 128 + signal;
    return status;
}
