/*
 * Supplies what transports share: deadline arithmetic, the cancel check and the splitting of a
 * byte stream into answer lines.
 */
#include "Transport.h"

#include "Meter.h"

#include <cstdio>

namespace meter {

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    // Rounds up, so 0.4 ms left gives 1 and a wait loop does not spin on zero waits before the
    // deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

std::string secondsText(std::chrono::milliseconds duration)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", duration.count() / 1000.0);
    return text;
}

void Transport::checkCancel() const
{
    if (m_cancel && *m_cancel)
        throw MeterCancelled();
}

std::optional<std::string> LineBuffer::takeLine()
{
    if (m_afterCarriageReturn && !m_data.empty()) {
        if (m_data.front() == '\n')
            m_data.erase(0, 1);
        m_afterCarriageReturn = false;
    }
    const size_t end = m_data.find_first_of("\r\n");
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = m_data.substr(0, end);
    size_t taken = end + 1;
    if (m_data[end] == '\r') {
        if (taken == m_data.size())
            m_afterCarriageReturn = true;
        else if (m_data[taken] == '\n')
            ++taken;
    }
    m_data.erase(0, taken);
    return line;
}

std::optional<std::string> LineBuffer::takeAnswer(const std::string &resource)
{
    std::optional<std::string> line = takeLine();
    // Complete lines are taken first, so only an unfinished one counts against the limit.
    if (!line && m_data.size() > maxAnswerLength)
        throw MeterError("the meter at " + resource + " sent more than 64 KiB without a line end");
    return line;
}

} // namespace meter
