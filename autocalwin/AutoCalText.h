// Texts of the automatic calibration window, as plain functions.
#pragma once

#include "RunResult.h"

#include <QString>

#include <optional>

// "left up, middle down, right down" for a switch code (4 left, 2 middle, 1 right; set = up).
QString SwitchWords(int code);

// An error [V or mA] in mV or uA (micro sign) with its sign, "+1.20 mV", as the error chart
// counts; empty when there is none.
QString ErrorText(const std::optional<double> &error, bool current);

// A pass band [V or mA] as "\u00B12.71 mV" or in uA.
QString ToleranceText(double tolerance, bool current);

QString VerdictText(autocal::Verdict verdict);

// The run's verdict in large type: "PASS" only for a run that passed and kept its trims,
// "NOT RUN" for one that decided nothing, "FAIL" otherwise.
QString RunVerdictText(const autocal::RunResult &result);

// What a channel's Verdict cell says. While the run goes on (final false): "Fail" at once for a
// channel found faulty, "Measuring" or "Measured" otherwise, as the pass band and so a pass
// follow only from every channel's readings. At the end: its verdict, or "Rolled back" for a
// channel that passed in a run whose block went back as found.
QString ChannelVerdictText(const autocal::ChannelResult &channel, bool final, bool rolledBack);

// Whether the run went through every channel it was asked for, each to a verdict; a run
// cancelled or stopped by an error did not.
bool RunReachedEnd(const autocal::RunResult &result);

// The progress bar's label at the end of a run (QProgressBar format, %p the percentage).
QString FinalProgressFormat(bool reachedEnd, bool cancelled);
