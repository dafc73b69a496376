// A meter that speaks SCPI, whatever carries its lines (LAN, USBTMC, serial).
#pragma once

#include "Meter.h"
#include "Transport.h"

#include <memory>

namespace meter {

class ScpiMeter final : public Meter {
public:
    // commandTimeout bounds every exchange but the readings, which bring their own.
    ScpiMeter(std::string resource, std::unique_ptr<Transport> transport, std::chrono::milliseconds commandTimeout);

    void setCancel(const std::atomic<bool> *cancel) override { m_transport->setCancel(cancel); }
    std::string resource() const override { return m_resource; }
    // Throws MeterError saying the device is no meter when the answer is not one to *IDN?
    // (four fields separated by commas) or the device hangs up on the question.
    std::string identity() override;
    void reset() override;
    void configure(Function function, double range, double nplc) override;
    std::optional<ReportedConfiguration> configuration() override;
    double read(const ReadingRequest &request, std::chrono::milliseconds timeout) override;
    void closeChannel(int scannerChannel) override;
    std::vector<std::string> errors() override;

private:
    void send(const std::string &command);
    std::string query(const std::string &command, std::chrono::milliseconds timeout);
    // Sends command, then throws MeterError with the meter's text if it refused it.
    void sendChecked(const std::string &command);

    std::string m_resource;
    std::unique_ptr<Transport> m_transport;
    std::chrono::milliseconds m_commandTimeout;
};

// The number a meter sent, e.g. "+4.99998710E+00", also with the unit some meters add
// ("+1.00000000E+00VDC", "-2.5E-03 ADC"); nothing for anything else.
std::optional<double> parseReading(const std::string &answer);

// The function and measuring range [V or A] a meter reports in its answer to CONF?, e.g.
// "VOLT +1.000000000E+01,+1.000000000E-05" (in quotes or not, the function also as VOLT:DC or
// CURR:DC, the resolution after the comma optional); nothing for anything else.
std::optional<Configuration> parseConfiguration(const std::string &answer);

// Whether answer has the form IEEE 488.2 gives the answer to *IDN?: maker, model, serial
// number and firmware, separated by commas, in printable characters.
bool isIdentity(const std::string &answer);

// How long *OPC? after *RST is awaited at least: some meters test themselves on a reset.
inline constexpr std::chrono::milliseconds resetTimeout{15000};

} // namespace meter
