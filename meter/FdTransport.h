// Lines over a file descriptor that poll() can wait on: a TCP socket to a raw SCPI port, a
// serial port, or a /dev/usbtmcN device of the kernel's USB test-and-measurement driver.
#pragma once

#include "Transport.h"

#include <functional>
#include <memory>
#include <string>

namespace meter {

class FdTransport final : public Transport {
public:
    // Opens a new connection to the same meter, as a file descriptor; throws MeterError.
    using Reopen = std::function<int()>;

    // Takes fd over; resource names the meter in error messages. With reopen, a connection the
    // meter closed while nothing was asked of it is opened again before the next message.
    FdTransport(int fd, std::string resource, Reopen reopen = {});
    ~FdTransport() override;
    FdTransport(const FdTransport &) = delete;
    FdTransport &operator=(const FdTransport &) = delete;

    bool send(const std::string &message, std::chrono::milliseconds timeout) override;
    std::optional<std::string> receiveLine(std::chrono::milliseconds timeout) override;
    void discardInput() override;

private:
    bool waitUntil(short events, std::chrono::steady_clock::time_point deadline);
    [[noreturn]] void lost(const std::string &why) const;
    bool peerHungUp() const;

    int m_fd;
    bool m_socket;  // a TCP connection
    bool m_usbtmc;  // a device of the USBTMC driver
    std::string m_resource;
    Reopen m_reopen;
    LineBuffer m_input;
};

// A connection to host:port within timeout; throws MeterError naming resource and the reason.
// The transport keeps the connection alive while the meter waits (TCP keepalive, so that
// firewalls keep it), and connects again when the meter closed it while idle.
std::unique_ptr<Transport> connectTcp(const std::string &host, int port, const std::string &resource,
                                      std::chrono::milliseconds timeout);
// The device file (e.g. /dev/usbtmc0) opened for reading and writing; throws MeterError.
std::unique_ptr<Transport> openDevice(const std::string &path, const std::string &resource);
// Whether baudRate is a standard serial speed, one openSerial can set.
bool isStandardBaudRate(int baudRate);
// The serial port device (e.g. /dev/ttyUSB0) set to baudRate, 8 data bits, no parity, 1 stop
// bit, no flow control; throws MeterError naming resource and the reason.
std::unique_ptr<Transport> openSerial(const std::string &device, int baudRate, const std::string &resource);

} // namespace meter
