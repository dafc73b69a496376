// Lines to and from a meter on a serial port, through QtSerialPort used blocking (no event
// loop needed): 8 data bits, no parity, 1 stop bit, no flow control, at a chosen baud rate.
#pragma once

#include "Transport.h"

#include <QSerialPort>

namespace meter {

class SerialTransport final : public Transport {
public:
    // Opens device (e.g. /dev/ttyUSB0); throws MeterError naming resource and the reason.
    SerialTransport(const std::string &device, int baudRate, std::string resource);

    bool send(const std::string &message, std::chrono::milliseconds timeout) override;
    std::optional<std::string> receiveLine(std::chrono::milliseconds timeout) override;
    void discardInput() override;

private:
    QSerialPort m_port;
    std::string m_resource;
    LineBuffer m_input;
};

} // namespace meter
