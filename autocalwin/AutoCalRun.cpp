/*
 * Runs a calibration engine on a worker thread and reports back to the thread this object lives
 * in. The worker posts progress, channel results and questions as queued calls, which emit the
 * signals there; for a question it then blocks in m_answers until answer() or cancel() releases
 * it. Its last call is workerDone(), which joins the thread, gives up the card's lock and emits
 * finished.
 */
#include "AutoCalRun.h"

#include "CardLookup.h"
#include "GuiCardAccess.h"
#include "TestLimit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>

AutoCalRun::AutoCalRun(Engine engine, MeterOpener openMeter, QObject *parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_openMeter(std::move(openMeter))
{
}

// A std::thread destroyed while joinable ends the program, so the run is cancelled and waited for
// first.
AutoCalRun::~AutoCalRun()
{
    cancel();
    waitFinished();
}

void AutoCalRun::start(cardmodel::CardLock lock, const CalRegisters &card, const autocal::RunSpec &spec,
                       const std::string &resource)
{
    if (running())
        return;
    m_lock = std::move(lock);
    m_cancel = false;
    m_answers.reset();
    // The lab's limits file is read for each run, so that a change to it counts at once; here,
    // where the driver is asked which card it is.
    autocal::RunSpec limited = spec;
    // A failed limit lookup still starts the worker, which only passes the problem on; the caller
    // thus learns of it through finished, like any other failure.
    std::string limitProblem;
    try {
        const std::optional<cardmodel::FoundCard> found = cardmodel::cardAt(spec.cardBase);
        limited.limit = autocal::limitFor(found ? found->model : std::string(), spec.range, std::nullopt);
    } catch (const std::exception &error) {
        limitProblem = error.what();
    }
    m_worker = std::thread([this, card, limited, resource, limitProblem] {
        autocal::RunResult result;
        if (limitProblem.empty()) {
            result = work(card, limited, resource);
        } else {
            result.spec = limited;
            result.meterResource = resource;
            result.failure = limitProblem;
        }
        // Queued, because a thread cannot join itself: workerDone() has to run on this object's
        // thread.
        QMetaObject::invokeMethod(this, [this, result] { workerDone(result); }, Qt::QueuedConnection);
    });
}

autocal::RunResult AutoCalRun::work(const CalRegisters &card, const autocal::RunSpec &spec,
                                    const std::string &resource)
{
    autocal::RunResult result;
    result.spec = spec;
    result.meterResource = resource;
    try {
        GuiCardAccess access(this, card);
        // A meter read by hand calls askReading() on the worker, which holds the engine up until
        // the operator has answered.
        const std::unique_ptr<meter::Meter> meter
            = m_openMeter(resource, [this](const meter::ReadingRequest &request) { return askReading(request); });
        result = m_engine(access, *meter, spec, *this, m_cancel);
    } catch (const std::exception &error) {
        // Opening the meter failed, or the engine gave up before it could say so itself: nothing
        // was decided.
        result.failure = error.what();
        result.verdict = autocal::Verdict::NotRun;
    }
    return result;
}

void AutoCalRun::workerDone(const autocal::RunResult &result)
{
    // Joined and unlocked before the signal, so that its slots find the thread ended and the
    // card's lock released.
    m_worker.join();
    m_lock.reset();
    emit finished(result);
}

void AutoCalRun::cancel(const std::string &reason)
{
    // The first reason stands: the destructor's cancel() does not replace one given earlier.
    if (!m_cancel)
        m_cancelReason = reason;
    m_cancel = true;
    // The flag alone would not wake a worker waiting for an answer. It is set first, so that the
    // woken worker finds it.
    m_answers.cancel();
}

void AutoCalRun::waitFinished()
{
    if (!running())
        return;
    // A local event loop, since workerDone() arrives as a queued call on this thread and would not
    // run if the thread simply blocked.
    QEventLoop loop;
    connect(this, &AutoCalRun::finished, &loop, &QEventLoop::quit);
    if (running())
        loop.exec();
}

void AutoCalRun::finishWithoutDisplay()
{
    while (running()) {
        // Delivers only the calls queued for this object, workerDone() among them, and leaves
        // other objects' events waiting.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string AutoCalRun::cancelReason() const
{
    return m_cancelReason;
}

void AutoCalRun::answer(double value)
{
    m_answers.answer(value);
}

void AutoCalRun::progress(const std::string &text, int done, int total)
{
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(text), done, total] { emit progressed(text, done, total); },
        Qt::QueuedConnection);
}

void AutoCalRun::channelUpdated(const autocal::ChannelResult &channel)
{
    QMetaObject::invokeMethod(this, [this, channel] { emit channelChanged(channel); }, Qt::QueuedConnection);
}

void AutoCalRun::placeProbe(int channel)
{
    // The question is posted before the wait; the other way round the operator would not see it.
    // The value of the answer is not used.
    QMetaObject::invokeMethod(this, [this, channel] { emit probeWanted(channel); }, Qt::QueuedConnection);
    m_answers.await();
}

double AutoCalRun::askReading(const meter::ReadingRequest &request)
{
    QMetaObject::invokeMethod(this, [this, request] { emit readingWanted(request); }, Qt::QueuedConnection);
    // The typed value, in V or A, goes back to the meter that asked.
    return m_answers.await();
}
