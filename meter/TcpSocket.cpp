/*
 * Resolves a host and tries its addresses in the order getaddrinfo gave them until one accepts a
 * TCP connection. The sockets are non-blocking, so connect does not wait and poll does, against
 * one deadline shared by all addresses. The caller owns the returned descriptor; those of failed
 * attempts are closed here, and the exception names the last failure.
 */
#include "TcpSocket.h"

#include "Meter.h"
#include "Transport.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace meter {
namespace {

using Clock = std::chrono::steady_clock;

// TCP keepalive while the meter waits for the operator: a probe after this long without
// traffic keeps a firewall's or router's idea of the connection alive.
constexpr int keepaliveIdleSeconds = 30;
constexpr int keepaliveIntervalSeconds = 10;
// A silent peer is given up after about 30 + 3 * 10 = 60 idle seconds.
constexpr int keepaliveProbes = 3;

// Waits for events on fd until deadline; false on timeout. Signals do not cut the wait short.
bool waitForFd(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd polled{fd, events, 0};
        // The time left is computed anew on each turn, so interrupted waits do not extend the
        // deadline.
        const int ready = poll(&polled, 1, remainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

int connectTcpSocket(const std::string &host, int port, const std::string &resource, std::chrono::milliseconds timeout)
{
    const std::string failure = "cannot connect to the meter at " + resource + ": ";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    // getaddrinfo wants an IPv6 address without brackets: [fe80::5%eth0] becomes fe80::5%eth0.
    const std::string bareHost = host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
    if (const int status = getaddrinfo(bareHost.c_str(), std::to_string(port).c_str(), &hints, &found))
        throw MeterError(failure + gai_strerror(status));
    // Starts after the name lookup, so timeout covers the connection attempts alone.
    const Clock::time_point deadline = Clock::now() + timeout;
    std::string problem = "no address";
    int connected = -1;
    for (addrinfo *each = found; each && connected < 0; each = each->ai_next) {
        const int fd = socket(each->ai_family, each->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, each->ai_protocol);
        if (fd < 0) {
            problem = std::strerror(errno);
            continue;
        }
        int error = connect(fd, each->ai_addr, each->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            socklen_t length = sizeof error;
            // poll also ends the wait when the connection is refused; SO_ERROR tells the outcome,
            // 0 when connected.
            error = waitForFd(fd, POLLOUT, deadline) ? (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length), error)
                                                     : ETIMEDOUT;
        }
        if (error == 0) {
            connected = fd;
        } else {
            problem = error == ETIMEDOUT ? "no answer within " + secondsText(timeout) : std::strerror(error);
            close(fd);
        }
    }
    freeaddrinfo(found);
    if (connected < 0)
        throw MeterError(failure + problem);
    const int on = 1;
    // Commands are short lines; without this, Nagle's algorithm could hold one back until the
    // previous one is acknowledged.
    setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(connected, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(connected, IPPROTO_TCP, TCP_KEEPIDLE, &keepaliveIdleSeconds, sizeof keepaliveIdleSeconds);
    setsockopt(connected, IPPROTO_TCP, TCP_KEEPINTVL, &keepaliveIntervalSeconds, sizeof keepaliveIntervalSeconds);
    setsockopt(connected, IPPROTO_TCP, TCP_KEEPCNT, &keepaliveProbes, sizeof keepaliveProbes);
    return connected;
}

} // namespace meter
