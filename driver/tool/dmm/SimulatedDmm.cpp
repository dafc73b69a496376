/*
 * Computes what a meter connected to one channel of the simulated card reads. The card's registers
 * and output word, altered by a fault if the channel has one, become a voltage or current source;
 * the source and the chosen function give the true input; range, systematic error and noise turn
 * that into the reading. Systematic errors are drawn once at construction, whereas each noisy
 * reading advances the random generator, so the order of readings affects their values. Range
 * lookups depend on tables in ascending order.
 */
#include "SimulatedDmm.h"

#include "AnalogModel.h"
#include "NumberText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>

namespace veldrv::dmm {
namespace {

constexpr uint16_t midScaleWord = 0x8000;
constexpr double voltageOutputResistance = 1.0; // [Ohm] with the ammeter's shunt

} // namespace

// Reads texts such as "3=range:5", which gives channel 3 a range fault with range 5. The kind must
// match exactly, with no blanks or capitals. On failure the result is empty and error holds one
// line naming the text; on success error is left untouched.
std::optional<std::pair<int, ChannelFault>> parseFault(std::string_view text, std::string &error)
{
    const size_t equals = text.find('=');
    const std::optional<int> channel = parseNumber<int>(text.substr(0, equals));
    // Without '=' the whole text was parsed as the channel, so a bare "3" has to be turned away
    // here, before the kind is cut out behind the sign.
    if (equals == std::string_view::npos || !channel || *channel < 0 || *channel >= maxChannels) {
        error = "fault \"" + std::string(text) + "\" does not start with a channel 0..15 and '='";
        return std::nullopt;
    }
    const std::string_view kind = text.substr(equals + 1);
    ChannelFault fault;
    if (kind == "stuck") {
        fault.kind = ChannelFault::Kind::Stuck;
    } else if (kind == "reversed") {
        fault.kind = ChannelFault::Kind::Reversed;
    } else if (kind == "open") {
        fault.kind = ChannelFault::Kind::Open;
    } else if (const std::optional<int> range =
                   kind.substr(0, 6) == "range:" ? parseNumber<int>(kind.substr(6)) : std::nullopt;
               range && *range >= 0 && *range < rangeCount) {
        fault.kind = ChannelFault::Kind::Range;
        fault.range = *range;
    } else {
        error = "fault \"" + std::string(text) + "\": the kind is stuck, range:N (N 0..6), reversed or open";
        return std::nullopt;
    }
    return std::make_pair(*channel, fault);
}

// Each fault changes one thing on the way from card to terminals: open disconnects the output,
// range replaces the range register, stuck replaces the output word and reversed flips the sign.
// Everything else still comes from the card, so a stuck channel keeps following range changes.
Source channelSource(const SimCard &card, int channel, const std::map<int, ChannelFault> &faults)
{
    if (channel < 0 || channel >= card.channels())
        return {};
    const auto found = faults.find(channel);
    const ChannelFault *fault = found == faults.end() ? nullptr : &found->second;
    if (fault && fault->kind == ChannelFault::Kind::Open)
        return {};
    const uint8_t range = fault && fault->kind == ChannelFault::Kind::Range ? static_cast<uint8_t>(fault->range)
                                                                            : card.rangeRegister(channel);
    const uint16_t word = fault && fault->kind == ChannelFault::Kind::Stuck ? midScaleWord : card.outputWord(channel);
    const std::optional<double> output = card.outputAt(channel, range, word); // aged as the card is
    if (!output)
        return {}; // a disabled output floats
    const double sign = fault && fault->kind == ChannelFault::Kind::Reversed ? -1.0 : 1.0;
    // Current outputs come in milliamperes while the meter works in amperes: 20 mA becomes 0.02 A.
    if (rangeOf(range)->unit == "mA")
        return {Source::Kind::Current, sign * *output / 1000.0};
    return {Source::Kind::Voltage, sign * *output};
}

// Also covers a meter set to the wrong function, as happens when a voltage output is measured as
// current.
double meterInput(const Source &source, Function function)
{
    switch (source.kind) {
    case Source::Kind::None:
        return 0.0;
    case Source::Kind::Voltage:
        if (function == Function::DcVoltage)
            return source.value;
        // An ammeter nearly shorts a voltage output: 10 V across 1 Ohm would be 10 A, so the
        // output's current limit decides, in either direction.
        return std::clamp(source.value / voltageOutputResistance, -voltageOutputCurrentLimit,
                          voltageOutputCurrentLimit);
    case Source::Kind::Current:
        if (function == Function::DcCurrent)
            return source.value;
        // A voltmeter lets almost no current through, so a current output drives its voltage up to
        // the compliance limit, with the sign of the current. At zero current there is nothing to
        // drive it.
        return source.value == 0 ? 0.0 : std::copysign(currentOutputCompliance, source.value);
    }
    return 0.0;
}

// The order must stay ascending: autoRange takes the first range that fits, and accuracy does a
// binary search. The values also serve as exact keys of the systematic errors.
const std::vector<double> &measuringRanges(Function function)
{
    static const std::vector<double> voltage{0.1, 1, 10, 100, 1000};
    static const std::vector<double> current{0.01, 0.1, 1, 3};
    return function == Function::DcVoltage ? voltage : current;
}

// Takes the smallest range whose over-range limit still holds the magnitude, so an input of 0
// selects 0.1 V or 0.01 A. A value too large for them all gets the largest, where measure then
// reports an overload.
double autoRange(Function function, double value)
{
    const std::vector<double> &ranges = measuringRanges(function);
    for (double range : ranges)
        if (std::fabs(value) <= range * overRange)
            return range;
    return ranges.back();
}

const std::vector<IntegrationTime> &integrationTimes()
{
    // Pairs of power-line cycles and resolution in ppm of range. integrationTime needs the cycles
    // ascending.
    static const std::vector<IntegrationTime> times{{0.02, 100}, {0.2, 10}, {1, 3}, {10, 1}, {100, 0.3}};
    return times;
}

// Rounds up to the next time offered: 0.5 becomes 1 and 2 becomes 10, while anything above 100 is
// held at 100.
const IntegrationTime &integrationTime(double nplc)
{
    const std::vector<IntegrationTime> &times = integrationTimes();
    const auto found =
        std::find_if(times.begin(), times.end(), [&](const IntegrationTime &each) { return each.nplc >= nplc; });
    return found == times.end() ? times.back() : *found;
}

double resolution(double range, double nplc)
{
    // On the 10 V range, 10 cycles resolve 1 ppm, which is 10 microvolts.
    return range * integrationTime(nplc).resolutionPpm * 1e-6;
}

Accuracy accuracy(Function function, double range)
{
    // As a good reference meter states it for a year: the smallest ranges carry their offsets,
    // the largest their self-heating; its milliampere ranges are good enough to judge a
    // current output's trims. Indexed as measuringRanges.
    static const std::vector<Accuracy> voltage{{50, 35}, {40, 7}, {35, 5}, {45, 6}, {45, 10}};
    static const std::vector<Accuracy> current{{100, 20}, {100, 10}, {500, 20}, {1000, 100}};
    const std::vector<double> &ranges = measuringRanges(function);
    const size_t index = static_cast<size_t>(std::lower_bound(ranges.begin(), ranges.end(), range) - ranges.begin());
    const std::vector<Accuracy> &figures = function == Function::DcVoltage ? voltage : current;
    // The search finds the first range not below the one asked for, so 5 V uses the figures of the
    // 10 V range. The minimum keeps a value above the largest range on the last entry.
    return figures[std::min(index, figures.size() - 1)];
}

// Builds one option per function and range, nine in all, separated by blanks. The first begins
// "--accuracy VOLT:0.1=" and ends with the two ppm figures joined by '+'.
std::string accuracyOptions()
{
    std::string text;
    for (const Function function : {Function::DcVoltage, Function::DcCurrent}) {
        for (const double range : measuringRanges(function)) {
            const Accuracy figures = accuracy(function, range);
            char item[96];
            std::snprintf(item, sizeof item, "%s--accuracy %s:%g=%g+%g", text.empty() ? "" : " ",
                          function == Function::DcVoltage ? "VOLT" : "CURR", range, figures.readingPpm,
                          figures.rangePpm);
            text += item;
        }
    }
    return text;
}

std::string serialFromSeed(uint64_t seed)
{
    char text[16];
    // Seed 42 gives SIM000042. Only the last six decimal digits count, so seed 1000042 gives the
    // same serial.
    std::snprintf(text, sizeof text, "SIM%06u", static_cast<unsigned>(seed % 1000000));
    return text;
}

bool validSerial(const std::string &text)
{
    return !text.empty() && text.size() <= 40 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        // The serial becomes a field of the comma-separated identity, and ';' separates joined
        // responses, so neither may occur in it. isgraph also excludes blanks and control
        // characters.
        return std::isgraph(c) && c != ',' && c != ';';
    });
}

std::map<std::pair<Function, double>, SystematicError> systematicErrors(uint64_t seed)
{
    // A generator of its own, so that the noise of a seed stays what it was.
    std::mt19937_64 random(seed ^ 0x5eed5eed5eed5eedULL);
    std::uniform_real_distribution<double> within(-1.0, 1.0);
    std::map<std::pair<Function, double>, SystematicError> errors;
    for (const Function function : {Function::DcVoltage, Function::DcCurrent}) {
        for (const double range : measuringRanges(function)) {
            const Accuracy figures = accuracy(function, range);
            // Gain is drawn before offset, since a braced list is evaluated left to right. Adding
            // or reordering ranges shifts the draws of those after it and so changes a seed's
            // errors. The offset scales with the range: 5 ppm of 10 V allows up to 50 microvolts
            // either way.
            errors[{function, range}] = {within(random) * figures.readingPpm * 1e-6,
                                         within(random) * figures.rangePpm * 1e-6 * range};
        }
    }
    return errors;
}

// One seed determines the noise sequence, the systematic errors and, if none is given, the serial,
// so a run can be repeated by making the same measurements in the same order.
SimulatedDmm::SimulatedDmm(const SimCard &card, uint64_t seed, double noisePpm, std::map<int, ChannelFault> faults,
                           std::string serial)
    : m_card(card), m_random(seed), m_noisePpm(noisePpm), m_faults(std::move(faults)),
      m_serial(serial.empty() ? serialFromSeed(seed) : std::move(serial)), m_systematic(systematicErrors(seed))
{
}

std::string SimulatedDmm::identity() const
{
    return "veldrv-sim,Simulated DMM," + m_serial + ",1.0";
}

// Applies the same rule to the same input as measure does on auto range, but draws no noise, so
// asking does not disturb later readings.
double SimulatedDmm::rangeFor(Function function, int channel) const
{
    return autoRange(function, meterInput(channelSource(m_card, channel, m_faults), function));
}

SimulatedDmm::Reading SimulatedDmm::measure(Function function, std::optional<double> range, double nplc, int channel)
{
    const double input = meterInput(channelSource(m_card, channel, m_faults), function);
    const double used = range.value_or(autoRange(function, input));
    // The overload value carries the input's sign. On auto range this happens only beyond the
    // largest range, and it returns before any noise is drawn.
    if (std::fabs(input) > used * overRange)
        return {std::copysign(overloadReading, input), used};
    // The lookup compares the range exactly and throws when it is not an entry of measuringRanges,
    // so a fixed range has to be one of those values.
    const SystematicError &systematic = m_systematic.at({function, used});
    const double measured = input * (1 + systematic.gain) + systematic.offset;
    // Noise is proportional to the range and falls with the square root of the integration time: 1
    // ppm on 10 V is 10 microvolts at 1 cycle and 1 microvolt at 100. nplc must be above zero.
    const double sigma = m_noisePpm * 1e-6 * used / std::sqrt(nplc);
    // A normal distribution needs a positive deviation, so a meter without noise returns here and
    // leaves the generator alone.
    if (sigma <= 0)
        return {measured, used};
    std::normal_distribution<double> noise(0.0, sigma);
    return {measured + noise(m_random), used};
}

} // namespace veldrv::dmm
