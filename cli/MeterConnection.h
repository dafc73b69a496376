// The meter a command line names, opened with the program's terminal for the manual meter.
#pragma once

#include "Cli.h"
#include "Meter.h"

#include <functional>
#include <memory>
#include <string>

namespace cli {

// Opens resource (see calib-cli auto --help); the manual meter asks for each reading on
// context.err, after calling beforePrompt, and reads it from context.in. Throws
// meter::MeterError naming what failed.
std::unique_ptr<meter::Meter> connectMeter(const std::string &resource, int baud, Context &context,
                                           const std::function<void()> &beforePrompt);

} // namespace cli
