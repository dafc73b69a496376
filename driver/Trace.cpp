#include "Trace.h"

#include "Messages.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldrv {

std::string traceLine(uint64_t microseconds, PortDirection direction, PortWidth width, uint32_t port, uint32_t value)
{
    static constexpr const char *operations[2][3] = {{"inb", "inw", "inl"}, {"outb", "outw", "outl"}};
    const int index = width == PortWidth::Byte ? 0 : width == PortWidth::Word ? 1 : 2;
    const int digits = 2 * static_cast<int>(width);
    char line[64];
    const int size = std::snprintf(line, sizeof line, "%llu %s %04X %0*X\n", static_cast<unsigned long long>(microseconds),
                                   operations[direction == PortDirection::Out][index], port, digits, value);
    return std::string(line, static_cast<size_t>(size));
}

namespace {

// The trace file opened for appending, or -1 with problem set.
int openTraceFile(const std::string &path, std::string &problem)
{
    const std::string notRegular = path + " is not a regular file";
    // Looked at first, so a device or pipe is never opened at all.
    struct stat info{};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        problem = notRegular;
        return -1;
    }
    // Without blocking: a pipe with no reader would otherwise hold up the first port access.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = notRegular;
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

Trace &Trace::active()
{
    static Trace trace(std::getenv("VELDRV_TRACE"));
    return trace;
}

Trace::Trace(const char *path)
{
    if (!path || !*path)
        return;
    m_path = path;
    std::string problem;
    m_fd = openTraceFile(m_path, problem);
    if (m_fd < 0)
        report("veldrv: VELDRV_TRACE: " + problem + "; no trace is written");
}

Trace::~Trace()
{
    if (m_fd >= 0)
        close(m_fd);
}

void Trace::record(PortDirection direction, PortWidth width, uint32_t port, uint32_t value)
{
    if (m_fd < 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t microseconds = uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
    const std::string line = traceLine(microseconds, direction, width, port, value);
    // One write per line: with O_APPEND the line lands whole even when several processes trace
    // into the same file.
    ssize_t written;
    while ((written = write(m_fd, line.data(), line.size())) < 0 && errno == EINTR) {
    }
    if (written != static_cast<ssize_t>(line.size()) && !m_failed) {
        m_failed = true;
        report("veldrv: VELDRV_TRACE: cannot write " + m_path + ": " +
               (written < 0 ? std::strerror(errno) : "the line was cut short") + "; trace lines are missing from now on");
    }
}

} // namespace veldrv
