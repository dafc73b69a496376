// calib-cli's commands of the certificates' review: the lab's signatories, approving a
// certificate with a signatory's key, and refusing one.
#pragma once

#include "Cli.h"

#include <string>
#include <vector>

namespace cli {

int signatoryCommand(const std::vector<std::string> &args, Context &context);
int approveCommand(const std::vector<std::string> &args, Context &context);
int rejectCommand(const std::vector<std::string> &args, Context &context);

} // namespace cli
