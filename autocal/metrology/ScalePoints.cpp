/*
 * Places a channel's points along its range, both as words to drive and as outputs to expect, and
 * words them for people to read. The divisions need at least two points and two different end
 * words.
 */
#include "ScalePoints.h"

#include "Ranges.h"

#include <cmath>
#include <cstdio>

namespace autocal {

int pointWord(int minWord, int fullWord, int index, int points)
{
    // Halves round away from zero: words 0 to 65535 with 3 points put index 1 at 32767.5, which
    // becomes 32768.
    return minWord + static_cast<int>(std::lround(static_cast<double>(fullWord - minWord) * index / (points - 1)));
}

double lineTarget(int range, int minWord, int fullWord, int word)
{
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
    return ends.minimum + (ends.maximum - ends.minimum) * (word - minWord) / (fullWord - minWord);
}

double pointNominal(int range, int index, int points)
{
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
    return ends.minimum + (ends.maximum - ends.minimum) * index / (points - 1);
}

std::vector<IntermediatePoint> intermediatePoints(int range, int points)
{
    std::vector<IntermediatePoint> between;
    // Five points give indexes 1, 2 and 3; two points give none.
    for (int index = 1; index + 1 < points; ++index)
        between.push_back({index, pointNominal(range, index, points), {}});
    return between;
}

namespace {

// Up to decimals decimals, without trailing zeros: "-5", "9.3333", "33.3".
std::string trimmedNumber(double value, int decimals)
{
    char text[48];
    // Adding 0.0 turns a rounded -0 into 0.
    const double scale = std::pow(10.0, decimals);
    std::snprintf(text, sizeof text, "%.*f", decimals, std::round(value * scale) / scale + 0.0);
    std::string number = text;
    // Zeros are stripped only behind a decimal point, which stops the search, so those of a whole
    // number stay: "10.0000" becomes "10." and then "10".
    if (number.find('.') != std::string::npos) {
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.')
            number.pop_back();
    }
    return number;
}

} // namespace

std::string nominalText(double nominal, int range)
{
    return trimmedNumber(nominal, 4) + " " + cardmodel::rangeUnit(range);
}

std::string shareText(int index, int points)
{
    // Index 1 of 4 points is 33.333, shown as "33.3 %".
    return trimmedNumber(100.0 * index / (points - 1), 1) + " %";
}

std::string pointsTestedText(int range, int points)
{
    std::string values;
    for (int index = 0; index < points; ++index) {
        if (index > 0)
            values += index + 1 == points ? " and " : ", ";
        values += nominalText(pointNominal(range, index, points), range);
    }
    return "at " + std::to_string(points) + " points from minimum to full scale (" + values + ")";
}

} // namespace autocal
