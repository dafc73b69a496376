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
