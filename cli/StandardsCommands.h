// calib-cli standards: the registry of the lab's reference meters. Takes its arguments
// without the command name and returns the exit status: 0 done, 1 failed, 2 wrong usage.
#pragma once

#include "Cli.h"

#include <string>
#include <vector>

namespace cli {

int standardsCommand(const std::vector<std::string> &args, Context &context);

} // namespace cli
