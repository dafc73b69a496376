// The instrument behind the simulated meter: a bench multimeter whose probe or scanner is wired
// to the outputs of one simulated card. It reads the card's state afresh for every reading, so
// it sees what another process drives, as veldrv-sim meter does.
#pragma once

#include "SimCard.h"

#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace veldrv::dmm {

enum class Function { DcVoltage, DcCurrent };

// A channel wired wrongly on the bench, or a card not set as its registers say.
struct ChannelFault {
    enum class Kind {
        Stuck,    // the output stays at mid-scale whatever word is written
        Range,    // the range switches select `range`, not what the range register says
        Reversed, // the probe leads are swapped
        Open,     // nothing connects the meter to the output
    };
    Kind kind = Kind::Stuck;
    int range = 0; // for Range: the range index the switches select
};

// "CH=stuck", "CH=range:N", "CH=reversed" or "CH=open"; nothing, with error set, otherwise.
std::optional<std::pair<int, ChannelFault>> parseFault(std::string_view text, std::string &error);

// What the measured point drives: a voltage [V], a current [A], or nothing (open input).
struct Source {
    enum class Kind { None, Voltage, Current };
    Kind kind = Kind::None;
    double value = 0; // [V] or [A]
};

// The card channel's output as the meter's leads meet it, faults included.
Source channelSource(const SimCard &card, int channel, const std::map<int, ChannelFault> &faults);

// What the meter's input sees of a source on a function, before noise and ranging [V or A]:
// a voltage output shorted by the ammeter's shunt delivers up to its current limit, a current
// output into the voltmeter's 10 MOhm input climbs to its compliance voltage, and an open
// input reads zero.
double meterInput(const Source &source, Function function);

// Measuring ranges of each function, ascending [V or A].
const std::vector<double> &measuringRanges(Function function);
// The smallest range that holds value (with its 20 % over-range); a fixed range that does not
// hold it reads as an overload.
double autoRange(Function function, double value);

// An integration time the meter offers, with the resolution it gives.
struct IntegrationTime {
    double nplc;          // [power-line cycles]
    double resolutionPpm; // smallest step of a reading [ppm of range]
};
// The integration times offered, shortest first. As on bench meters, any other time asked for
// is rounded up to the next of these.
const std::vector<IntegrationTime> &integrationTimes();
// The offered time that nplc rounds up to (the longest beyond the last).
const IntegrationTime &integrationTime(double nplc);
// The resolution of a reading [V or A] on range with the integration time nplc.
double resolution(double range, double nplc);

inline constexpr double overloadReading = 9.9e37; // what an overloaded meter sends, with sign
inline constexpr double overRange = 1.2;          // readings up to 120 % of the range are valid
inline constexpr double voltageOutputCurrentLimit = 0.025; // [A]
inline constexpr double currentOutputCompliance = 15.0;   // [V]

// The accuracy the meter states for a measuring range: +/-(readingPpm of the reading +
// rangePpm of the range).
struct Accuracy {
    double readingPpm;
    double rangePpm;
};
Accuracy accuracy(Function function, double range);
// Every range's accuracy as a calibration program's registry takes it:
// "--accuracy VOLT:0.1=50+35 --accuracy VOLT:1=40+7 ...".
std::string accuracyOptions();

// How far a measuring range of the meter reads off, the same for every reading on it: a gain
// error and an offset, each anywhere within the accuracy the meter states for the range.
struct SystematicError {
    double gain = 0;   // fraction of the reading
    double offset = 0; // [V or A]
    bool operator==(const SystematicError &) const = default;
};
// Each function's and range's error for a meter made with seed.
std::map<std::pair<Function, double>, SystematicError> systematicErrors(uint64_t seed);

// The serial number a meter made with seed reports unless it is given one: "SIM" and six digits.
std::string serialFromSeed(uint64_t seed);
// Whether text can be a serial in an *IDN? answer: 1 to 40 printable characters, no spaces,
// commas or semicolons.
bool validSerial(const std::string &text);

class SimulatedDmm {
public:
    // noisePpm: standard deviation of the noise at 1 power-line cycle, in ppm of the range;
    // it falls with the square root of the integration time. serial: the serial number it
    // reports; empty for serialFromSeed(seed).
    SimulatedDmm(const SimCard &card, uint64_t seed, double noisePpm, std::map<int, ChannelFault> faults,
                 std::string serial = {});

    // The *IDN? answer: maker, model, serial number, firmware.
    std::string identity() const;
    const std::string &serial() const { return m_serial; }

    struct Reading {
        double value; // [V or A], or +/-overloadReading
        double range; // the measuring range used [V or A]
    };
    // One reading with the given settings, off by the range's systematic error and noise. range: a fixed measuring range, or nothing for auto
    // range.
    Reading measure(Function function, std::optional<double> range, double nplc, int channel);

    // The range auto range would choose for what channel drives now.
    double rangeFor(Function function, int channel) const;

    int channels() const { return m_card.channels(); }

private:
    const SimCard &m_card;
    std::mt19937_64 m_random;
    double m_noisePpm;
    std::map<int, ChannelFault> m_faults;
    std::string m_serial;
    std::map<std::pair<Function, double>, SystematicError> m_systematic;
};

} // namespace veldrv::dmm
