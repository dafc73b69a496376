// How SCPI messages reach a meter and its answers come back: one line each way.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace meter {

class Transport {
public:
    virtual ~Transport() = default;
    // Sends message with a line end; false when the meter took none of it in time. Throws
    // ConnectionLost when the connection is lost, MeterCancelled when cancelled.
    virtual bool send(const std::string &message, std::chrono::milliseconds timeout) = 0;
    // The next answer without its line end; nothing when none came in time. Throws
    // ConnectionLost when the connection is lost, MeterCancelled when cancelled.
    virtual std::optional<std::string> receiveLine(std::chrono::milliseconds timeout) = 0;
    // Drops whatever arrived and was not read, e.g. a late answer after a timeout.
    virtual void discardInput() = 0;

    // Waits end within cancelSlice of *cancel becoming true (see Meter::setCancel).
    void setCancel(const std::atomic<bool> *cancel) { m_cancel = cancel; }

protected:
    // Throws MeterCancelled once the cancel flag is raised.
    void checkCancel() const;

private:
    const std::atomic<bool> *m_cancel = nullptr;
};

// Longest single wait between looks at the cancel flag.
inline constexpr std::chrono::milliseconds cancelSlice{200};

// Collects the bytes of a byte stream into lines. A line ends in LF, CR LF or CR alone, as
// meters differ; a CR at the end of what has come so far ends the line, and an LF right after
// it, when it comes, is dropped.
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
    bool m_afterCarriageReturn = false; // the last line ended in a CR at the end of the data
};

// "3 s", "0.5 s": a timeout as error messages give it.
std::string secondsText(std::chrono::milliseconds duration);

// Whole milliseconds from now until deadline, 0 once it has passed.
int remainingMs(std::chrono::steady_clock::time_point deadline);

// An answer longer than this without a line end is not a meter's answer.
inline constexpr size_t maxAnswerLength = 64 * 1024;

} // namespace meter
