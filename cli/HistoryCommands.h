// calib-cli's history, restore and report commands. Each takes its arguments without the
// command name and returns the exit status: 0 done, 1 failed, 2 wrong usage.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

int historyCommand(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// Asks on in before it writes, unless --yes is given; in counts as a terminal when it is
// standard input and that is a terminal. Without one and without --yes it writes nothing.
int restoreCommand(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err);
// The same with the terminal given: interactive says whether a person answers on in.
int restoreCommand(const std::vector<std::string> &args, std::istream &in, bool interactive, std::ostream &out,
                   std::ostream &err);
int reportCommand(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace cli
