// calib-cli's history, restore and report commands. Each takes its arguments without the
// command name and returns the exit status: 0 done, 1 failed, 2 wrong usage.
#pragma once

#include "Cli.h"

#include <string>
#include <vector>

namespace cli {

int historyCommand(const std::vector<std::string> &args, Context &context);
// Asks on context.in before it writes, unless --yes is given; without someone to ask
// (context.interactive) and without --yes it writes nothing.
int restoreCommand(const std::vector<std::string> &args, Context &context);
int reportCommand(const std::vector<std::string> &args, Context &context);

} // namespace cli
