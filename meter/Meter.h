// One multimeter, whatever connects it: SCPI instruments over LAN, USBTMC or serial, or a
// person typing readings off a handheld meter. Knows nothing of the cards it measures.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace meter {

enum class Function {
    DcVoltage, // readings in V
    DcCurrent, // readings in A
};

// What the next reading is of; instruments ignore it, a person needs it to place the probe.
struct ReadingRequest {
    std::string probe;   // where the probe goes, e.g. "channel 3 (output 4)"
    double expected = 0; // the value the reading should be near [V or A]
    Function function = Function::DcVoltage;
};

// Any failure of the meter or its connection; what() is one line naming what failed, e.g.
// "meter at TCPIP::10.0.0.5::SOCKET did not answer within 3 s" or
// "meter refused CONF:VOLT:DC 10: -222,\"Data out of range\"".
class MeterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The link to the meter broke while in use: it hung up, or its cable or network is gone.
class ConnectionLost : public MeterError {
public:
    using MeterError::MeterError;
};

// The caller's cancel flag was raised while the meter was awaited.
class MeterCancelled : public MeterError {
public:
    MeterCancelled() : MeterError("cancelled by the user") {}
};

// The function and measuring range [V or A] a meter is set to.
struct Configuration {
    Function function = Function::DcVoltage;
    double range = 0;
    bool operator==(const Configuration &) const = default;
};

// A meter's answer to CONF?, and what it says when it can be read.
struct ReportedConfiguration {
    std::string answer;
    std::optional<Configuration> configuration;
};

class Meter {
public:
    virtual ~Meter() = default;

    // Every wait for the meter ends within a second of *cancel becoming true, with
    // MeterCancelled; nullptr: waits run to their timeouts. The flag must outlive its use.
    virtual void setCancel(const std::atomic<bool> *cancel) { (void)cancel; }

    // The resource string it was opened with.
    virtual std::string resource() const = 0;
    // The answer to *IDN? (maker, model, serial, firmware), or "manual entry".
    virtual std::string identity() = 0;
    // *RST and *CLS: a known state and an empty error queue.
    virtual void reset() = 0;
    // DC voltage or current with the given range [V or A] and integration time in power-line
    // cycles; then reads the error queue and throws MeterError when the meter refused anything.
    virtual void configure(Function function, double range, double nplc) = 0;
    // What the meter says it measures on once configured (CONF?); nothing from a meter without
    // the query (typed readings).
    virtual std::optional<ReportedConfiguration> configuration() { return std::nullopt; }
    // One reading [V or A]; throws MeterError on a timeout or an answer that is not a number.
    // An overloaded meter's reading comes back as the meter sends it: +/-9.9E37.
    virtual double read(const ReadingRequest &request, std::chrono::milliseconds timeout) = 0;
    // Closes scanner channel nnn (ROUT:CLOS (@nnn)), then checks the error queue.
    virtual void closeChannel(int scannerChannel) = 0;
    // Drains the error queue (SYST:ERR?) until "0,..."; empty when there is none.
    virtual std::vector<std::string> errors() = 0;
};

} // namespace meter
