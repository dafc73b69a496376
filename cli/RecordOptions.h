// What calib-cli auto and verify put on the record besides the run: the ambient conditions the
// operator typed, the laboratory and the certificate number.
#pragma once

#include "Arguments.h"
#include "Record.h"

#include <set>
#include <string>

namespace cli {

// --temperature C, --humidity PERCENT.
struct RecordOptions {
    autocal::Environment environment;
};

// options with the record's value options added, and --authorised-by, which is refused: a
// signatory approves the certificate after the run.
std::set<std::string> withRecordOptions(std::set<std::string> options);

// The record's options as typed; UsageError with one line for a value out of bounds.
RecordOptions parseRecordOptions(const Arguments &arguments);

// info with the options, the laboratory from the settings and the event's certificate number.
void fillRecordInfo(autocal::RecordInfo &info, const RecordOptions &options, const autocal::RunResult &result);

// A decimal number as people type it, with a point or a comma ("23.5", "23,5", "-5"), from
// minimum to maximum; nothing otherwise.
std::optional<double> parseDecimal(const std::string &text, double minimum, double maximum);

} // namespace cli
