/*
 * Does the arithmetic that turns two readings into a line and a trim word, and words the diagnoses
 * for channels where that cannot work. Two points give a Line, which predicts the output at any
 * word; diagnoseLine compares that prediction with the range's nominal ends, and inTrimRange tells
 * whether a trim field value can be set. The functions keep no state and touch neither card nor
 * meter: the diagnoses only return text, or nothing when the readings are plausible.
 */
#include "TrimSearch.h"

#include "Ranges.h"
#include "ValueText.h"

#include <cmath>
#include <cstdio>

namespace autocal {
namespace {

constexpr double NominalWordSpan = NominalFullWord - NominalMinWord;
// Below this fraction of the expected change between the ends the output counts as stuck.
constexpr double StuckGain = 0.05;
// Beyond this fraction of the range's span the trims cannot be what is wrong.
constexpr double FarOff = 0.1;
// Readings within this fraction of the range's span of one another show the same output.
constexpr double SameOutput = 0.002;
// Targets beyond this fraction of the meter's range lie near its full scale: a detuned output
// there may pass it.
constexpr double NearFullScale = 0.95;

double span(int range)
{
    return cardmodel::rangeEnds(range).maximum - cardmodel::rangeEnds(range).minimum;
}

std::string channelText(int channel)
{
    return "Channel " + std::to_string(channel);
}

std::string quantity(int range)
{
    return cardmodel::rangeEnds(range).current ? "DC current" : "DC voltage";
}

// The range whose ends lie closest to what the channel puts out, when one is close.
std::optional<int> rangeLike(int range, double atMin, double atFull)
{
    // Only ranges of the same quantity are compared, since a reading in mA means nothing against
    // ends in V. The first match in table order wins.
    for (int other = 0; other < cardmodel::rangeCount; ++other) {
        const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(other);
        if (other == range || ends.current != cardmodel::rangeEnds(range).current)
            continue;
        // The slack follows the candidate's own span, not that of the range asked for: 4 to 20 mA
        // allows 1.6 mA at each end.
        const double slack = FarOff * (ends.maximum - ends.minimum);
        if (std::abs(atMin - ends.minimum) < slack && std::abs(atFull - ends.maximum) < slack)
            return other;
    }
    return std::nullopt;
}

} // namespace

// The two words must differ, or the slope divides by zero. Equal values give slope 0, for which
// Line::wordFor has no usable answer.
Line lineThrough(const Point &a, const Point &b)
{
    return {a, (b.value - a.value) / (b.word - a.word)};
}

// Rounds to the nearest step, halves away from zero: 2050 / 16 is 128.125, which gives 128 and so
// 2048. The result is not clamped to a trim range; inTrimRange checks that separately.
int nearestTrim(double word)
{
    return static_cast<int>(std::lround(word / TrimIncrement)) * TrimIncrement;
}

bool inTrimRange(TCalMode step, int fieldValue)
{
    const TrimLimits limits = TrimLimitsFor(step);
    return fieldValue >= limits.Min && fieldValue <= limits.Max;
}

std::optional<std::string> diagnoseLine(int channel, int range, const Line &line)
{
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
    // Measured change over expected change between the nominal words, so 1 is ideal. On 4 to 20 mA
    // a line that rises by 8 mA over those words gives 0.5.
    const double gain = line.slope * NominalWordSpan / span(range);
    const double atMin = line.valueAt(NominalMinWord);
    const double atFull = line.valueAt(NominalFullWord);
    const std::string readings = " (" + formatValue(atMin, range) + " at minimum scale, " +
                                 formatValue(atFull, range) + " at full scale)";
    // Tested before the sign: noise on a dead output can give a slightly negative gain, which
    // would otherwise be reported as reversed leads.
    if (std::abs(gain) < StuckGain) {
        return channelText(channel) + ": the reading does not change with the output word" + readings +
               ". The meter is probably not on this channel's output (check the wiring" +
               " and the scanner channel), or it measures the wrong quantity: set it to " + quantity(range) +
               ". Otherwise the channel's output is dead.";
    }
    if (gain < 0) {
        return channelText(channel) + ": the reading falls as the output word rises" + readings +
               ". The meter leads are probably reversed: swap HI and LO at this channel.";
    }
    // Gain and minimum together bound the full-scale end too, so it needs no test of its own. On 4
    // to 20 mA, a gain outside 0.9 to 1.1 or a minimum more than 1.6 mA from 4 mA is reported.
    if (std::abs(gain - 1) > FarOff || std::abs(atMin - ends.minimum) > FarOff * span(range)) {
        std::string cause;
        if (auto other = rangeLike(range, atMin, atFull))
            cause = " The output swings as in " + cardmodel::rangeText(*other) + ": the channel's range switches are";
        else
            cause = " The channel's range switches are probably";
        return channelText(channel) + ": the readings are far from " + cardmodel::rangeText(range) + readings + "." + cause +
               " not set as the range-switch diagram for " + cardmodel::rangeText(range) +
               " shows; set them so, and check the wiring and that the meter measures " + quantity(range) + ".";
    }
    return std::nullopt;
}

std::optional<std::string> diagnoseSameAsPrevious(int channel, int range, double atMin, double atFull,
                                                  const LastReading &previous, bool scanner)
{
    // Both readings have to match the previous one. A channel that follows its word moves by about
    // the whole span between them, so at most one could match by chance. On 4 to 20 mA the slack
    // is 0.032 mA: after a last reading of 20 mA, 20.01 and 19.99 are reported, 4 and 20 are not.
    const double slack = SameOutput * span(range);
    if (std::abs(atMin - previous.value) > slack || std::abs(atFull - previous.value) > slack)
        return std::nullopt;
    // Scanner channels are numbered from 101 while channel counts from 0, so channel 3 is named as
    // scanner channel 104.
    const std::string cause =
        scanner ? "The scanner probably did not switch to scanner channel " + std::to_string(101 + channel) +
                      ": check the meter's scanner and the wiring of this channel."
                : "The probe was probably not moved: put it on channel " + std::to_string(channel) + "'s output.";
    return channelText(channel) + ": both readings (" + formatValue(atMin, range) + " at minimum scale, " +
           formatValue(atFull, range) + " at full scale) are what channel " + std::to_string(previous.channel) +
           " puts out (" + formatValue(previous.value, range) + "). " + cause;
}

std::string outsideTrimRange(int channel, int range, TCalMode step, double word)
{
    const TrimLimits limits = TrimLimitsFor(step);
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
    // Any step other than cmFullScale is worded as minimum scale, and so as an offset rather than
    // a gain problem.
    const bool minScale = step != cmFullScale;
    char wordText[32];
    // The word comes from the line and is rarely whole; it is rounded here for the text only.
    std::snprintf(wordText, sizeof wordText, "%.0f", word);
    return channelText(channel) + ": " + formatValue(minScale ? ends.minimum : ends.maximum, range) +
           " needs output word " + wordText + ", outside the " + (minScale ? "minimum" : "full") +
           "-scale trim range " + std::to_string(limits.Min) + " to " + std::to_string(limits.Max) +
           ". The channel's " + (minScale ? "offset" : "gain") +
           " is more than the trims correct: check the range switches against the range-switch diagram"
           " and the meter's connection; if they are right, the card needs service.";
}

// The error is shown with the unit of the range; the caller decides when refining has failed, as
// nothing is tested here.
std::string notConverging(int channel, int range, TCalMode step, double error)
{
    return channelText(channel) + ": the reading near " + (step == cmFullScale ? "full" : "minimum") +
           " scale stays " + formatValue(error, range) +
           " off although the output is otherwise linear. The output may be overloaded (check the load"
           " on the channel) or the meter's readings unsteady (check the leads, use a longer integration time).";
}

std::string overloaded(int channel, int range, int word, double target, double meterRange)
{
    const std::string shown = channelText(channel) + ": the meter shows overload at output word " +
                              std::to_string(word) + " (about " + formatValue(target, range) + " expected).";
    // The magnitude is compared, so a negative end counts as well. A 10 V target on a 10 V meter
    // range reaches the 9.5 V threshold and the meter's range is named; on a 100 V range the
    // threshold is 95 V, and the range switches or a wrong quantity are suspected instead.
    if (std::abs(target) >= NearFullScale * meterRange) {
        char full[32];
        std::snprintf(full, sizeof full, "%g %s", meterRange, cardmodel::rangeEnds(range).current ? "mA" : "V");
        return shown + " That is at the full scale of the meter's " + full +
               " range, and this meter reads nothing beyond it: an output a little off overloads it. Use a meter"
               " that reads above full scale on this range, or measure on a larger range or with autorange.";
    }
    return shown + " The channel's range switches are probably set for a larger range than the range-switch"
                   " diagram for " + cardmodel::rangeText(range) +
           " shows, or the meter measures the wrong quantity: set it to " + quantity(range) + ".";
}

} // namespace autocal
