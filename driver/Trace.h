// The port trace asked for with VELDRV_TRACE=FILE: one appended line per port access, e.g.
// "1234567 outw E804 0FF0" (monotonic time [us], operation, port, value; hexadecimal with
// 2, 4 or 8 digits for byte, word and double-word values).
#pragma once

#include "Backend.h"

#include <cstdint>
#include <string>

namespace veldrv {

enum class PortDirection : uint8_t { In, Out };

std::string traceLine(uint64_t microseconds, PortDirection direction, PortWidth width, uint32_t port, uint32_t value);

class Trace {
public:
    // The trace of VELDRV_TRACE, opened on first use. A file that cannot be opened, or is not
    // a regular file, is reported once on standard error and nothing is traced; so is the
    // first line that cannot be written (a full disk).
    static Trace &active();

    explicit Trace(const char *path);
    ~Trace();
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;

    // The line is in the file when this returns.
    void record(PortDirection direction, PortWidth width, uint32_t port, uint32_t value);

private:
    std::string m_path;    // the trace file
    int m_fd = -1;         // the trace file opened for appending, or -1 when not tracing
    bool m_failed = false; // a line could not be written (reported)
};

} // namespace veldrv
