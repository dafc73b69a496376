// Lines the library writes on standard error, kept as well so that a program can show them to
// a person who never sees standard error (a program started from the desktop menu).
#pragma once

#include <string>

namespace veldrv {

// Writes line (no line end) on standard error and keeps it for reportedLines().
void report(const std::string &line);

// Every line reported so far, in order, each ended by a line feed; empty when none.
const std::string &reportedLines();

} // namespace veldrv
