// The commands of calib-cli; each takes its arguments without the command name and returns
// the exit status (0 done, 1 failed, 2 wrong usage).
#pragma once

#include "Cli.h"

namespace cli {

int listCommand(const std::vector<std::string> &args, Context &context);
int rangesCommand(const std::vector<std::string> &args, Context &context);
int saveCommand(const std::vector<std::string> &args, Context &context);
int loadCommand(const std::vector<std::string> &args, Context &context);
int autoCommand(const std::vector<std::string> &args, Context &context);
int verifyCommand(const std::vector<std::string> &args, Context &context);
int metersCommand(const std::vector<std::string> &args, Context &context);
int labCommand(const std::vector<std::string> &args, Context &context);

} // namespace cli
