// Texts of the automatic calibration window, as plain functions.
#pragma once

#include "RunResult.h"

#include <QString>

#include <optional>
#include <vector>

// "left up, middle down, right down" for a switch code (4 left, 2 middle, 1 right; set = up).
QString SwitchWords(int code);

// The unit errors are shown in: "mV", or "\u00B5A" on a current range.
QString ErrorUnitText(bool current);

// An error [V or mA] in mV or uA with its sign, as the error chart counts, and its expanded
// uncertainty when there is one: "+1.20 \u00B1 0.35", the unit left to the column's heading;
// empty when there is no error.
QString ErrorText(const std::optional<double> &error, const std::optional<double> &uncertainty);

// The worst of a channel's points between the ends, as found or as left: its error as ErrorText
// writes it and where, "+1.25 \u00B1 0.25 at 0 V"; empty when none was measured.
QString WorstBetweenText(const autocal::ChannelResult &channel, bool asFound, int range);
// Every point between the ends, one a line: "-5 V: +0.44 \u00B1 0.81".
QString BetweenListText(const autocal::ChannelResult &channel, bool asFound, int range);

// The test limit [V or mA] and where it comes from: "\u00B14.88 mV (default)".
QString LimitText(const autocal::TestLimit &limit, bool current);

QString VerdictText(autocal::Verdict verdict);

// "channel 3", or "channels 1, 5, 7".
QString ChannelsText(const std::vector<int> &channels);

// The run's verdict in large type: "PASS" only for a run that passed and kept its trims,
// "NOT RUN" for one that decided nothing, "FAIL" otherwise.
QString RunVerdictText(const autocal::RunResult &result);

// The line beside the run's verdict at its end: why it did not pass, or that it passed, each
// with the test limit once a channel was decided.
QString RunStatusText(const autocal::RunResult &result);

// What a channel's Verdict cell says. While the run goes on (final false): its verdict once
// decided, else "Measuring", or "Measured" once its last errors are in, at every point (the
// as-found ones in a verification). At the end: its verdict, with " as found" in a calibration whose new trims
// were undone (the verdicts are then the card's as found).
QString ChannelVerdictText(const autocal::ChannelResult &channel, bool final, bool rolledBack, bool verifyOnly);

// Whether the run went through every channel it was asked for, each to a verdict; a run
// cancelled or stopped by an error did not.
bool RunReachedEnd(const autocal::RunResult &result);

// The progress bar's label at the end of a run (QProgressBar format, %p the percentage).
QString FinalProgressFormat(bool reachedEnd, bool cancelled);
