// The operator's yes before a command changes what is not simply taken back.
#pragma once

#include "Cli.h"

#include <string>

namespace cli {

// Asks question ("Write these changes to the card?") on context.out with " [y/N] " and reads
// the answer from context.in: true for y or yes. With no one to ask (context.interactive false)
// throws UsageError(refusal), which says which option answers yes.
bool confirm(const std::string &question, const std::string &refusal, Context &context);

} // namespace cli
