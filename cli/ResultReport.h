// How calib-cli shows a run's result: a table per channel for people, one JSON document for
// programs.
#pragma once

#include "RunResult.h"

#include <iosfwd>
#include <string>

namespace cli {

// The card as the report names it.
struct ReportedCard {
    std::string model; // "Vantor-16"
};

// The table: as-found error, trims found, as-left error and verdict per channel, the diagnoses
// of failed channels, and the verdict of the run.
void printResultTable(const autocal::RunResult &result, const ReportedCard &card, std::ostream &out);

// The same as one JSON document (indented, ending in a newline).
std::string resultJson(const autocal::RunResult &result, const ReportedCard &card);

} // namespace cli
