// Lines over a file descriptor that poll() can wait on: a TCP socket to a raw SCPI port, or a
// /dev/usbtmcN device of the kernel's USB test-and-measurement driver.
#pragma once

#include "Transport.h"

#include <memory>
#include <string>

namespace meter {

class FdTransport final : public Transport {
public:
    // Takes fd over; resource names the meter in error messages.
    FdTransport(int fd, std::string resource);
    ~FdTransport() override;
    FdTransport(const FdTransport &) = delete;
    FdTransport &operator=(const FdTransport &) = delete;

    bool send(const std::string &message, std::chrono::milliseconds timeout) override;
    std::optional<std::string> receiveLine(std::chrono::milliseconds timeout) override;
    void discardInput() override;

private:
    bool waitUntil(short events, std::chrono::steady_clock::time_point deadline);

    int m_fd;
    bool m_socket;  // a TCP connection
    bool m_usbtmc;  // a device of the USBTMC driver
    std::string m_resource;
    LineBuffer m_input;
};

// A connection to host:port within timeout; throws MeterError naming resource and the reason.
std::unique_ptr<Transport> connectTcp(const std::string &host, int port, const std::string &resource,
                                      std::chrono::milliseconds timeout);
// The device file (e.g. /dev/usbtmc0) opened for reading and writing; throws MeterError.
std::unique_ptr<Transport> openDevice(const std::string &path, const std::string &resource);

} // namespace meter
