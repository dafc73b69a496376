// The arithmetic of the trim search and the diagnoses of a channel, as plain functions: the
// output is linear in the output word, so two readings give the line and the line gives the
// word for each target.
#pragma once

#include "CalRegisters.h"

#include <optional>
#include <string>
#include <vector>

namespace autocal {

// Where a card's anchors lie when it has neither offset nor gain error: the middle of each
// trim range. The words between them span the whole range.
inline constexpr int NominalMinWord = 2040;
inline constexpr int NominalFullWord = 63480;

struct Point {
    double word = 0;  // output word driven
    double value = 0; // reading [V or mA]
};

struct Line {
    Point through;     // one point of the line
    double slope = 0;  // [V or mA per word]

    double valueAt(double word) const { return through.value + slope * (word - through.word); }
    double wordFor(double value) const { return through.word + (value - through.value) / slope; }
};

Line lineThrough(const Point &a, const Point &b);

// The trim field value nearest to word: a multiple of the trim step (16).
int nearestTrim(double word);
// Whether fieldValue lies in the trim range of the step (0..4080 or 61440..65520).
bool inTrimRange(TCalMode step, int fieldValue);


// What is wrong with a channel whose two readings far apart gave line in range, in words a
// technician acts on, naming the channel; nothing when the line is plausible.
std::optional<std::string> diagnoseLine(int channel, int range, const Line &line);
// The last reading taken on a channel: what its output still puts out when the next channel
// is measured.
struct LastReading {
    int channel = 0;
    double value = 0; // [V or mA]
};
// The diagnosis of a channel whose readings at minimum and full scale [V or mA] are both what
// the channel measured before it still puts out: the probe (or the scanner) stayed there.
// Nothing when they differ from it.
std::optional<std::string> diagnoseSameAsPrevious(int channel, int range, double atMin, double atFull,
                                                  const LastReading &previous, bool scanner);
// The diagnosis of a channel whose step target lies outside the trim range.
std::string outsideTrimRange(int channel, int range, TCalMode step, double word);
// The diagnosis of a channel whose reading near a target is still off after refining.
std::string notConverging(int channel, int range, TCalMode step, double error);

// The diagnosis of a channel whose reading overloads the meter at word, where target was due;
// meterRange is the full scale of the range the meter measures on [V or mA]. A target near
// that full scale overloads a meter that reads nothing beyond it once the output is a little
// off: the meter's range is named then, the range switches otherwise.
std::string overloaded(int channel, int range, int word, double target, double meterRange);

} // namespace autocal
