/*
 * Keeps a write to a closed socket from ending the process, by blocking SIGPIPE for one scope in
 * one thread.
 */
#include "SigpipeGuard.h"

#include <pthread.h>

namespace meter {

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
    // A SIGPIPE pending before the guard is not its own and stays pending.
    if (!m_wasPending) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{0, 0};
            // Must come before the mask is restored, which would deliver the signal.
            sigtimedwait(&pipe, nullptr, &now);
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
}

} // namespace meter
