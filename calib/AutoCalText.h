// Texts of the automatic calibration window, as plain functions.
#pragma once

#include "RunResult.h"

#include <QString>

#include <optional>

// "left up, middle down, right down" for a switch code (4 left, 2 middle, 1 right; set = up).
QString SwitchWords(int code);

// Unit of a range's values in the engine's results: "mA" for the current range, else "V".
QString RangeUnit(int range);

// An error or value with its sign and unit, "+0.0012 V"; empty when there is none.
QString SignedValue(const std::optional<double> &value, const QString &unit);

QString VerdictText(autocal::Verdict verdict);

// A reading typed by the operator: a number with '.' or ',' as the decimal separator.
std::optional<double> ParseReading(const QString &text);
