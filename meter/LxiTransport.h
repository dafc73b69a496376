// Lines to and from a LAN instrument over VXI-11, through liblxi.
#pragma once

#include "Transport.h"

#include <csignal>
#include <string>

namespace meter {

class LxiTransport final : public Transport {
public:
    // Connects to the instrument's device inst0 at host; throws MeterError naming resource.
    LxiTransport(const std::string &host, std::string resource, std::chrono::milliseconds timeout);
    ~LxiTransport() override;
    LxiTransport(const LxiTransport &) = delete;
    LxiTransport &operator=(const LxiTransport &) = delete;

    bool send(const std::string &message, std::chrono::milliseconds timeout) override;
    std::optional<std::string> receiveLine(std::chrono::milliseconds timeout) override;
    void discardInput() override {}

private:
    bool failedEarly(std::chrono::steady_clock::time_point started, std::chrono::milliseconds timeout) const;

    int m_device;
    std::string m_resource;
};

// liblxi set up once per process; call before any other liblxi function.
void initLxi();

// Blocks SIGPIPE in this thread while it lives and swallows one raised meanwhile: liblxi
// writes to sockets without guarding against a peer that hung up.
class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard &) = delete;
    SigpipeGuard &operator=(const SigpipeGuard &) = delete;

private:
    bool m_wasPending;
    sigset_t m_saved;
};

} // namespace meter
