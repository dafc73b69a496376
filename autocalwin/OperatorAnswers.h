// A question the run puts to the operator: the worker thread waits for the answer that the
// window gives on the GUI thread, or for the run to be cancelled.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

class RunCancelled : public std::runtime_error
{
public:
    RunCancelled()
        : std::runtime_error("cancelled by the operator")
    {
    }
};

class OperatorAnswers
{
public:
    // Worker side: blocks until answer() or cancel(); throws RunCancelled on cancel.
    double await();
    // GUI side.
    void answer(double value);
    void cancel();
    // Ready for a new run.
    void reset();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<double> m_answer;
    bool m_cancelled = false;
};
