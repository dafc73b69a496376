// A small SCPI server on a raw TCP socket, as LAN meters offer on port 5025: lines in, responses
// out, one processor behind every connection. Several clients may be connected at once; each
// one's lines are answered in order, a reading after its integration time, without holding up
// the others.
#pragma once

#include "ScpiProcessor.h"

#include <chrono>
#include <csignal>
#include <string>

namespace veldrv::dmm {

struct ServerLimits {
    size_t maxLine = 1024;               // longer input lines are dropped with -363
    size_t maxPending = 64 * 1024;       // a line, unanswered input or unsent output beyond this
                                         // closes the client
    size_t maxClients = 16;              // further connections are closed at once
    std::chrono::milliseconds idle{300000}; // a client silent this long is closed
};

class ScpiServer {
public:
    // Listens on host:port (port 0 picks a free one); throws std::runtime_error with one line
    // naming the address when that fails.
    ScpiServer(ScpiProcessor &processor, const std::string &host, const std::string &port, ServerLimits limits);
    ~ScpiServer();
    ScpiServer(const ScpiServer &) = delete;
    ScpiServer &operator=(const ScpiServer &) = delete;

    // The address actually listened on, e.g. "127.0.0.1:5025" or "[::1]:40123".
    const std::string &address() const { return m_address; }
    int port() const { return m_port; }

    // Serves clients until stop becomes non-zero (checked at least ten times a second), then
    // closes every connection.
    void run(const volatile std::sig_atomic_t &stop);

private:
    struct Client;
    void accept(std::vector<Client> &clients);
    bool receive(Client &client);
    bool send(Client &client);
    void answerLines(Client &client, std::chrono::steady_clock::time_point now);

    ScpiProcessor &m_processor;
    ServerLimits m_limits;
    int m_listener = -1;
    std::string m_address;
    int m_port = 0;
};

} // namespace veldrv::dmm
