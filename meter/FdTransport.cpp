#include "FdTransport.h"

#include "Meter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/usb/tmc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace meter {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int usbtmcMinimumTimeoutMs = 100; // the driver refuses less

// Waits for events on fd until deadline; false on timeout. Signals do not cut the wait short.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd polled{fd, events, 0};
        const int ready = poll(&polled, 1, remainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

FdTransport::FdTransport(int fd, std::string resource) : m_fd(fd), m_resource(std::move(resource))
{
    struct stat info{};
    m_socket = fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
    uint32_t driverTimeout = 0;
    m_usbtmc = !m_socket && ioctl(fd, USBTMC_IOCTL_GET_TIMEOUT, &driverTimeout) == 0;
    if (!m_usbtmc)
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

// The USBTMC driver offers no poll() for answers: its reads and writes block up to a timeout
// of its own, which is set before each one.
bool FdTransport::waitUntil(short events, std::chrono::steady_clock::time_point deadline)
{
    if (!m_usbtmc)
        return waitFor(m_fd, events, deadline);
    const uint32_t timeout = static_cast<uint32_t>(std::max(remainingMs(deadline), usbtmcMinimumTimeoutMs));
    return ioctl(m_fd, USBTMC_IOCTL_SET_TIMEOUT, &timeout) == 0 && remainingMs(deadline) > 0;
}

FdTransport::~FdTransport()
{
    close(m_fd);
}

bool FdTransport::send(const std::string &message, std::chrono::milliseconds timeout)
{
    const std::string data = message + "\n";
    const Clock::time_point deadline = Clock::now() + timeout;
    if (m_usbtmc)
        waitUntil(POLLOUT, deadline);
    for (size_t sent = 0; sent < data.size();) {
        // MSG_NOSIGNAL: a meter that hung up is an error to report, not a reason to die.
        const ssize_t count = m_socket ? ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL)
                                       : ::write(m_fd, data.data() + sent, data.size() - sent);
        if (count > 0) {
            sent += static_cast<size_t>(count);
        } else if (count < 0 && errno != EAGAIN && errno != EINTR && errno != ETIMEDOUT) {
            throw MeterError("lost the connection to the meter at " + m_resource + ": " + std::strerror(errno));
        } else if (!waitUntil(POLLOUT, deadline)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> FdTransport::receiveLine(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (std::optional<std::string> line = m_input.takeAnswer(m_resource))
            return line;
        if (m_usbtmc && !waitUntil(POLLIN, deadline))
            return std::nullopt;
        char buffer[4096];
        const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
        if (count > 0) {
            m_input.append(buffer, static_cast<size_t>(count));
        } else if (count == 0 && m_socket) {
            throw MeterError("the meter at " + m_resource + " closed the connection");
        } else if (count < 0 && errno != EAGAIN && errno != EINTR && errno != ETIMEDOUT) {
            throw MeterError("lost the connection to the meter at " + m_resource + ": " + std::strerror(errno));
        } else if (!m_usbtmc && !waitFor(m_fd, POLLIN, deadline)) {
            return std::nullopt;
        }
    }
}

void FdTransport::discardInput()
{
    m_input.clear();
    char buffer[4096];
    while (!m_usbtmc && ::read(m_fd, buffer, sizeof buffer) > 0) {
    }
}

std::unique_ptr<Transport> connectTcp(const std::string &host, int port, const std::string &resource,
                                      std::chrono::milliseconds timeout)
{
    const std::string failure = "cannot connect to the meter at " + resource + ": ";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string bareHost = host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
    if (const int status = getaddrinfo(bareHost.c_str(), std::to_string(port).c_str(), &hints, &found))
        throw MeterError(failure + gai_strerror(status));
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
            error = waitFor(fd, POLLOUT, deadline) ? (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length), error)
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
    setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return std::make_unique<FdTransport>(connected, resource);
}

std::unique_ptr<Transport> openDevice(const std::string &path, const std::string &resource)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw MeterError("cannot open the meter at " + resource + ": " + std::strerror(errno));
    return std::make_unique<FdTransport>(fd, resource);
}

} // namespace meter
