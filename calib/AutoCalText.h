// Texts of the automatic calibration window, as plain functions.
#pragma once

#include "RunResult.h"

#include <QString>

#include <optional>

// "left up, middle down, right down" for a switch code (4 left, 2 middle, 1 right; set = up).
QString SwitchWords(int code);

// An error or value with its sign and unit, "+0.0012 V"; empty when there is none.
QString SignedValue(const std::optional<double> &value, const QString &unit);

QString VerdictText(autocal::Verdict verdict);
