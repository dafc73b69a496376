// calib-cli's history, restore and report commands. Each takes its arguments without the
// command name and returns the exit status: 0 done, 1 failed, 2 wrong usage.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

int historyCommand(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
int restoreCommand(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err);
int reportCommand(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace cli
