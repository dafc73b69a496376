#include "LxiTransport.h"

#include "Meter.h"

#include <algorithm>
#include <lxi.h>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace meter {

void initLxi()
{
    static std::once_flag once;
    std::call_once(once, [] { lxi_init(); });
}

SigpipeGuard::SigpipeGuard()
{
    sigset_t pending;
    sigpending(&pending);
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &blocked, &m_saved);
}

SigpipeGuard::~SigpipeGuard()
{
    if (!m_wasPending) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{0, 0};
            sigtimedwait(&pipe, nullptr, &now);
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
}

LxiTransport::LxiTransport(const std::string &host, std::string resource, std::chrono::milliseconds timeout)
    : m_resource(std::move(resource))
{
    initLxi();
    const SigpipeGuard guard;
    m_device = lxi_connect(host.c_str(), 0, "inst0", static_cast<int>(timeout.count()), VXI11);
    if (m_device < 0)
        throw MeterError("cannot connect to the meter at " + m_resource + ": no VXI-11 instrument answers at " + host);
}

LxiTransport::~LxiTransport()
{
    const SigpipeGuard guard;
    lxi_disconnect(m_device);
}

// liblxi reports every failure alike; one that comes well before its timeout is no timeout but
// a broken link (the instrument or its network is gone).
bool LxiTransport::failedEarly(std::chrono::steady_clock::time_point started, std::chrono::milliseconds timeout) const
{
    return std::chrono::steady_clock::now() - started < timeout / 2;
}

bool LxiTransport::send(const std::string &message, std::chrono::milliseconds timeout)
{
    checkCancel();
    const SigpipeGuard guard;
    const std::string data = message + "\n";
    const auto started = std::chrono::steady_clock::now();
    if (lxi_send(m_device, data.c_str(), static_cast<int>(data.size()), static_cast<int>(timeout.count())) ==
        static_cast<int>(data.size()))
        return true;
    if (failedEarly(started, timeout))
        throw ConnectionLost("lost the connection to the meter at " + m_resource);
    return false;
}

// VXI-11 delivers whole messages; the line end is the instrument's habit, not the protocol's.
// The answer is awaited in slices, so that a raised cancel flag is seen soon: a read that times
// out leaves the answer with the instrument for the next one.
std::optional<std::string> LxiTransport::receiveLine(std::chrono::milliseconds timeout)
{
    const SigpipeGuard guard;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<char> buffer(maxAnswerLength);
    for (;;) {
        checkCancel();
        const auto slice = std::chrono::milliseconds(std::min(remainingMs(deadline), static_cast<int>(cancelSlice.count())));
        if (slice.count() <= 0)
            return std::nullopt;
        const auto started = std::chrono::steady_clock::now();
        const int count =
            lxi_receive(m_device, buffer.data(), static_cast<int>(buffer.size()), static_cast<int>(slice.count()));
        if (count >= 0) {
            std::string answer(buffer.data(), static_cast<size_t>(count));
            while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
                answer.pop_back();
            return answer;
        }
        if (failedEarly(started, slice))
            throw ConnectionLost("lost the connection to the meter at " + m_resource);
    }
}

} // namespace meter
