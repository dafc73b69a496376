// SIGPIPE held off while a library writes to a socket without guarding against a peer that
// hung up (liblxi, the RPC library's TCP client).
#pragma once

#include <csignal>

namespace meter {

// Blocks SIGPIPE in this thread while it lives and swallows one raised meanwhile.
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
