/*
 * Carries text lines to and from a meter over one file descriptor: a TCP socket, a serial port or
 * a USBTMC device. The functions at the end open it, and the constructor finds out which kind it
 * was given. Sockets and serial ports are non-blocking, so send and receiveLine try first and call
 * waitUntil when nothing moves. USBTMC transfers block in the driver, so there waitUntil sets the
 * driver's time limit beforehand. Received bytes gather in m_input until they make up an answer.
 */
#include "FdTransport.h"

#include "Meter.h"
#include "TcpSocket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/usb/tmc.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace meter {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int usbtmcMinimumTimeoutMs = 100; // the driver refuses less

// The speeds termios offers by name.
std::optional<speed_t> serialSpeed(int baudRate)
{
    static constexpr std::array<std::pair<int, speed_t>, 23> speeds{{
        {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
        {921600, B921600}, {1000000, B1000000}, {2000000, B2000000},
    }};
    for (const auto &[rate, speed] : speeds) {
        if (rate == baudRate)
            return speed;
    }
    return std::nullopt;
}

} // namespace

// Takes over fd, which the destructor closes. Without a reopen function, as for devices and serial
// ports, a lost connection is not made again.
FdTransport::FdTransport(int fd, std::string resource, Reopen reopen)
    : m_fd(fd), m_resource(std::move(resource)), m_reopen(std::move(reopen))
{
    struct stat info{};
    m_socket = fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
    uint32_t driverTimeout = 0;
    // The query serves as a probe: a descriptor that answers it is USBTMC, and the timeout it
    // returns is not used.
    m_usbtmc = !m_socket && ioctl(fd, USBTMC_IOCTL_GET_TIMEOUT, &driverTimeout) == 0;
    if (!m_usbtmc)
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

FdTransport::~FdTransport()
{
    close(m_fd);
}

// Waits in slices, so that a raised cancel flag is seen soon. The USBTMC driver offers no
// poll() for answers: its reads and writes block up to a timeout of its own, set here.
bool FdTransport::waitUntil(short events, Clock::time_point deadline)
{
    for (;;) {
        checkCancel();
        if (m_usbtmc) {
            // With 30 ms left the driver still gets 100, so a transfer can outlast the deadline. A
            // cancel is noticed only between transfers.
            const uint32_t timeout = static_cast<uint32_t>(std::max(remainingMs(deadline), usbtmcMinimumTimeoutMs));
            return ioctl(m_fd, USBTMC_IOCTL_SET_TIMEOUT, &timeout) == 0 && remainingMs(deadline) > 0;
        }
        pollfd polled{m_fd, events, 0};
        const int ready = poll(&polled, 1, std::min(remainingMs(deadline), static_cast<int>(cancelSlice.count())));
        // An error or hang-up also counts as ready; the caller's next read or write then reports
        // it.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        if (remainingMs(deadline) == 0) {
            // A cancel raised during the last slice is looked at before the timeout is reported.
            checkCancel();
            return false;
        }
    }
}

void FdTransport::lost(const std::string &why) const
{
    // Always throws, so the loops that call this need no exit of their own after it.
    throw ConnectionLost("lost the connection to the meter at " + m_resource + ": " + why);
}

// Whether the other end has closed the connection (nothing is asked of it when this is called).
bool FdTransport::peerHungUp() const
{
    // A zero wait only looks. POLLHUP and POLLERR are reported without being requested, POLLRDHUP
    // must be asked for.
    pollfd polled{m_fd, POLLRDHUP, 0};
    return poll(&polled, 1, 0) > 0 && (polled.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool FdTransport::send(const std::string &message, std::chrono::milliseconds timeout)
{
    // Meters close connections that stay idle, e.g. while the operator moves the probe; the
    // meter keeps its settings, so a new connection goes on where the old one stopped.
    if (m_reopen && peerHungUp()) {
        // Connects before closing the old descriptor: if this throws, m_fd is still open and the
        // destructor closes it once.
        const int fd = m_reopen();
        close(m_fd);
        m_fd = fd;
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        // Part of an answer from the old connection must not run into the first one from the new.
        m_input.clear();
    }
    const std::string data = message + "\n";
    // Counted from here, so time spent reconnecting does not shorten the time for sending.
    const Clock::time_point deadline = Clock::now() + timeout;
    if (m_usbtmc)
        waitUntil(POLLOUT, deadline);
    // A write may take only part of the data: if 4 of 10 bytes go, the next starts at byte 4. A
    // false return can therefore leave part of the message sent.
    for (size_t sent = 0; sent < data.size();) {
        // MSG_NOSIGNAL: a meter that hung up is an error to report, not a reason to die.
        const ssize_t count = m_socket ? ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL)
                                       : ::write(m_fd, data.data() + sent, data.size() - sent);
        if (count > 0) {
            sent += static_cast<size_t>(count);
        } else if (count < 0 && errno != EAGAIN && errno != EINTR && errno != ETIMEDOUT) {
            lost(std::strerror(errno));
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
        // The buffer is asked before the descriptor, so bytes that arrived together with an
        // earlier answer are used first.
        if (std::optional<std::string> line = m_input.takeAnswer(m_resource))
            return line;
        if (m_usbtmc && !waitUntil(POLLIN, deadline))
            return std::nullopt;
        char buffer[4096];
        // A count of zero depends on the kind: a socket's peer has closed, a serial device is
        // gone, but on USBTMC the loop just tries again until the deadline.
        const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
        if (count > 0) {
            m_input.append(buffer, static_cast<size_t>(count));
        } else if (count == 0 && m_socket) {
            throw ConnectionLost("the meter at " + m_resource + " closed the connection");
        } else if (count == 0 && !m_usbtmc) {
            lost("the device hung up"); // a serial adapter unplugged
        } else if (count < 0 && errno != EAGAIN && errno != EINTR && errno != ETIMEDOUT) {
            lost(std::strerror(errno));
        } else if (!m_usbtmc && !waitUntil(POLLIN, deadline)) {
            return std::nullopt;
        }
    }
}

void FdTransport::discardInput()
{
    m_input.clear();
    char buffer[4096];
    // Ends at the first read that finds nothing, which needs a non-blocking descriptor; on USBTMC
    // the read would block, so only the buffer is emptied.
    while (!m_usbtmc && ::read(m_fd, buffer, sizeof buffer) > 0) {
    }
}

std::unique_ptr<Transport> connectTcp(const std::string &host, int port, const std::string &resource,
                                      std::chrono::milliseconds timeout)
{
    // The reconnect function captures copies, since it is called long after these parameters are
    // gone.
    return std::make_unique<FdTransport>(connectTcpSocket(host, port, resource, timeout), resource,
                                         [=] { return connectTcpSocket(host, port, resource, timeout); });
}

std::unique_ptr<Transport> openDevice(const std::string &path, const std::string &resource)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw MeterError("cannot open the meter at " + resource + ": " + std::strerror(errno));
    return std::make_unique<FdTransport>(fd, resource);
}

bool isStandardBaudRate(int baudRate)
{
    // Asks the table openSerial uses, so both agree: 9600 is accepted, 250000 is not.
    return serialSpeed(baudRate).has_value();
}

std::unique_ptr<Transport> openSerial(const std::string &device, int baudRate, const std::string &resource)
{
    const std::optional<speed_t> speed = serialSpeed(baudRate);
    // Checked before opening, so that a wrong rate leaves no descriptor to close.
    if (!speed)
        throw MeterError("cannot set up the serial port of the meter at " + resource + ": " +
                         std::to_string(baudRate) + " baud is not a standard speed (for example 9600 or 115200)");
    // Without O_NONBLOCK the open could wait for a carrier signal, as CLOCAL is set only below.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw MeterError("cannot open the meter at " + resource + ": " + std::strerror(errno));
    termios settings{};
    bool ready = tcgetattr(fd, &settings) == 0;
    if (ready) {
        cfmakeraw(&settings);
        // CSIZE covers several bits, so it is cleared before CS8 is set. The result is 8 data
        // bits, no parity, one stop bit and no flow control.
        settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
        settings.c_cflag |= CS8 | CLOCAL | CREAD;
        settings.c_iflag &= ~(IXON | IXOFF | IXANY);
        ready = cfsetspeed(&settings, *speed) == 0 && tcsetattr(fd, TCSANOW, &settings) == 0;
    }
    if (!ready) {
        // Kept before close, which may overwrite errno.
        const std::string why = std::strerror(errno);
        close(fd);
        throw MeterError("cannot set up the serial port of the meter at " + resource + " (" + std::to_string(baudRate) +
                         " baud): " + why);
    }
    tcflush(fd, TCIOFLUSH); // nothing left over from before
    return std::make_unique<FdTransport>(fd, resource);
}

} // namespace meter
