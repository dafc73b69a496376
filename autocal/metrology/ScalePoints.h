// The points a run judges each channel at: evenly spaced in output words from the word of the
// minimum-scale trim (point 0) to that of the full-scale trim (the last point). The trims set
// the two ends; the points between them judge how straight the output runs from end to end,
// which no trim corrects. Pure arithmetic and wording.
#pragma once

#include "RunResult.h"

#include <string>
#include <vector>

namespace autocal {

// The output word of point index of points: the word nearest its share of the words between
// the trims' words.
int pointWord(int minWord, int fullWord, int index, int points);

// What a word drives on the straight line the trims set, which runs from the range's minimum at
// minWord to its full scale at fullWord [V or mA]: the target of a point between them.
double lineTarget(int range, int minWord, int fullWord, int word);

// The output point index of points stands for: the range's minimum and the point's share of
// the span [V or mA].
double pointNominal(int range, int index, int points);

// The points between the ends with their nominal values, nothing measured yet.
std::vector<IntermediatePoint> intermediatePoints(int range, int points);

// A nominal value as the tables label its point: "-5 V", "9.3333 mA" (up to 4 decimals).
std::string nominalText(double nominal, int range);

// A point's share of the span: "25 %", "33.3 %".
std::string shareText(int index, int points);

// The points a run tested, for its statement of conformity: "at 5 points from minimum to full
// scale (-10 V, -5 V, 0 V, 5 V and 10 V)".
std::string pointsTestedText(int range, int points);

} // namespace autocal
