// How calib-cli shows a run's result to people: a table per channel.
#pragma once

#include "RunResult.h"

#include <iosfwd>
#include <string>

namespace cli {

// The table: the limit with its source and the test uncertainty ratio, then per channel and
// scale the as-found error with its uncertainty and verdict, the trim found, the same as left,
// and the channel's verdict; the diagnoses of failed channels, and the verdict of the run. cardModel e.g. "Vantor-16". recordProblem,
// when the run's record could not be written, says so on the verdict line.
void printResultTable(const autocal::RunResult &result, const std::string &cardModel, std::ostream &out,
                      const std::string &recordProblem = {});

} // namespace cli
