// calib-cli: the automatic calibration and the card's registers from a terminal or a script.
#pragma once

#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// What a command works with besides its arguments.
struct Context {
    std::istream &in;
    std::ostream &out;
    std::ostream &err;
    bool terminal = false;                 // out is a terminal: show progress as it goes
    const std::atomic<bool> *cancel = nullptr; // set when a signal asks the program to stop
    const std::atomic<int> *stopSignal = nullptr; // which signal that was, 0 before one came
    bool interactive = false;              // a person answers on in: a command may ask before it writes
    std::string program = "calib-cli";     // the name the program was invoked by, for messages and help
};

// The name a program invoked as argv0 goes by: its file name ("kordel-calib-cli" for
// "/usr/bin/kordel-calib-cli"); "calib-cli" when there is none.
std::string programName(const char *argv0);

// Runs the command line args (without the program name). Returns the exit status:
// 0 done, 1 failed, 2 wrong usage.
int run(const std::vector<std::string> &args, Context &context);

} // namespace cli
