// Lines to and from a LAN instrument over VXI-11: ONC RPC calls on the instrument's core
// channel, over IPv4 or IPv6.
#pragma once

#include "Transport.h"
#include "Vxi11Protocol.h"

#include <string>

namespace meter {

// A TCP connection and the RPC client speaking on it, closed together.
class RpcClient {
public:
    // Takes the connected socket fd over; get() is null when no client could be made on it.
    RpcClient(int fd, rpcprog_t program, rpcvers_t version);
    ~RpcClient();
    RpcClient(const RpcClient &) = delete;
    RpcClient &operator=(const RpcClient &) = delete;

    CLIENT *get() const { return m_client; }

private:
    int m_fd;
    CLIENT *m_client;
};

class Vxi11Transport final : public Transport {
public:
    // Links to device inst0 of the instrument at host (a name, an IPv4 address, or an IPv6
    // address in brackets, a link-local one with its scope), whose port mapper listens on
    // portmapper; throws MeterError naming resource.
    Vxi11Transport(const std::string &host, std::string resource, std::chrono::milliseconds timeout,
                   int portmapper = vxi11::portmapperPort);
    ~Vxi11Transport() override;
    Vxi11Transport(const Vxi11Transport &) = delete;
    Vxi11Transport &operator=(const Vxi11Transport &) = delete;

    bool send(const std::string &message, std::chrono::milliseconds timeout) override;
    // An answer not ready yet is awaited in slices, so that a raised cancel flag is seen soon;
    // instruments that say "I/O timeout" at once instead of waiting out a slice are asked again
    // until the reading's own timeout.
    std::optional<std::string> receiveLine(std::chrono::milliseconds timeout) override;
    // VXI-11 hands over whole answers on request: a late one stays with the instrument, which
    // drops it at the next command.
    void discardInput() override {}

private:
    // One call on the core channel, waiting up to timeout and a margin for the network; throws
    // ConnectionLost when the call itself fails (the instrument's own errors are in result).
    void call(rpcproc_t procedure, xdrproc_t encode, void *parms, xdrproc_t decode, void *result,
              std::chrono::milliseconds timeout);
    [[noreturn]] void deviceFailed(int32_t error, const std::string &doing) const;

    std::string m_resource;
    RpcClient m_core; // the core channel
    int32_t m_link = 0;
};

} // namespace meter
