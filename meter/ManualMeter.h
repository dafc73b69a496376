// A meter read by a person: a handheld meter with no interface. The program shows what to
// measure and the person types each reading; the program supplies how (a terminal prompt, a
// field in a window).
#pragma once

#include "Meter.h"

#include <functional>
#include <iosfwd>
#include <optional>

namespace meter {

// Asks for one reading and returns it [V or A]; throws (e.g. MeterError) to stop.
using ReadingSource = std::function<double(const ReadingRequest &)>;

class ManualMeter final : public Meter {
public:
    explicit ManualMeter(ReadingSource readings);

    std::string resource() const override { return "manual"; }
    std::string identity() override { return "manual entry"; }
    void reset() override {}
    void configure(Function, double, double) override {}
    // Asks the reading source; a person takes the time they need, so timeout does not apply.
    double read(const ReadingRequest &request, std::chrono::milliseconds timeout) override;
    // There is no scanner: the person moves the probe.
    void closeChannel(int scannerChannel) override;
    std::vector<std::string> errors() override { return {}; }

private:
    ReadingSource m_readings;
};

// What a person typed, in V or A: a number with an optional unit V, mV, uV, A, mA or uA (any
// case, a blank before it allowed), e.g. "4.9987", "-10.002 V", "19.998mA", "0,0399". A bare
// number is in V on the voltage function and in mA on the current function, as a handheld
// meter shows a 4-20 mA loop; a decimal comma counts as a decimal point. Nothing, with error
// set to one line, for anything else.
std::optional<double> parseTypedReading(const std::string &text, Function function, std::string &error);

// Whether a typed value [V or A] lies so far from the value the request expects that a slip
// (a decimal point out of place, a digit too many) is likelier than such an output.
bool farFromExpected(double value, const ReadingRequest &request);

// "Put the probe on channel 3 (output 4) and type the reading in mA (about 4.0000 mA): "
std::string readingPrompt(const ReadingRequest &request);

// Prompts on out and reads lines from in until one is a reading; says what was wrong with
// each other line. A reading far from the expected value is asked for again and taken when
// typed the same twice. At the end of the input it throws MeterError.
ReadingSource terminalReadings(std::istream &in, std::ostream &out);

} // namespace meter
