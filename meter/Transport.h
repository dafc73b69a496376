// How SCPI messages reach a meter and its answers come back: one line each way.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace meter {

class Transport {
public:
    virtual ~Transport() = default;
    // Sends message with a line end; false when the meter took none of it in time. Throws
    // MeterError when the connection is lost.
    virtual bool send(const std::string &message, std::chrono::milliseconds timeout) = 0;
    // The next answer without its line end; nothing when none came in time. Throws MeterError
    // when the connection is lost.
    virtual std::optional<std::string> receiveLine(std::chrono::milliseconds timeout) = 0;
    // Drops whatever arrived and was not read, e.g. a late answer after a timeout.
    virtual void discardInput() = 0;
};

// Collects the bytes of a byte stream into lines ended by '\n' (a '\r' before it is dropped).
class LineBuffer {
public:
    void append(const char *data, size_t size) { m_data.append(data, size); }
    std::optional<std::string> takeLine();
    // takeLine for a meter's answers: throws MeterError naming resource once more than
    // maxAnswerLength bytes came without a line end.
    std::optional<std::string> takeAnswer(const std::string &resource);
    void clear() { m_data.clear(); }

private:
    std::string m_data;
};

// "3 s", "0.5 s": a timeout as error messages give it.
std::string secondsText(std::chrono::milliseconds duration);

// Whole milliseconds from now until deadline, 0 once it has passed.
int remainingMs(std::chrono::steady_clock::time_point deadline);

// An answer longer than this without a line end is not a meter's answer.
inline constexpr size_t maxAnswerLength = 64 * 1024;

} // namespace meter
