/*
 * Hands one number at a time from the GUI thread to the waiting worker, under a mutex. A
 * cancellation stays in force until reset(), so every later await() throws too.
 */
#include "OperatorAnswers.h"

double OperatorAnswers::await()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_answer || m_cancelled; });
    // Tested first, so cancelling wins over an answer already given.
    if (m_cancelled)
        throw RunCancelled();
    const double value = *m_answer;
    // Used up here, so the next question waits for its own answer.
    m_answer.reset();
    return value;
}

void OperatorAnswers::answer(double value)
{
    {
        std::lock_guard lock(m_mutex);
        m_answer = value;
    }
    m_changed.notify_all();
}

void OperatorAnswers::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
}

void OperatorAnswers::reset()
{
    std::lock_guard lock(m_mutex);
    m_answer.reset();
    m_cancelled = false;
}
