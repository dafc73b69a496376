// Runs as the engine reports them, for the record and certificate tests.
#pragma once

#include "Record.h"

namespace sample {

// A finished run on +/-10V: every channel of a 16-channel card found a little off and left
// within tolerance, with the readings the engine took.
autocal::Record passedRun();

// The same run where channel 5 failed with a diagnosis and the run stopped.
autocal::Record failedRun();

} // namespace sample
