// One automatic calibration run for the window: the meter is opened and the engine runs on a
// worker thread, so the window stays responsive while readings take seconds; the card is
// reached through this object on the GUI thread only. What the engine reports arrives as
// signals on the GUI thread.
#pragma once

#include "CalRegisters.h"
#include "CardLock.h"
#include "Engine.h"
#include "ManualMeter.h"
#include "OperatorAnswers.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class AutoCalRun : public QObject, private autocal::Observer
{
    Q_OBJECT

public:
    using Engine = std::function<autocal::RunResult(autocal::CardAccess &, meter::Meter &, const autocal::RunSpec &,
                                                    autocal::Observer &, const std::atomic<bool> &)>;
    // Opens the meter a resource names; a meter read by hand takes its readings from ask.
    using MeterOpener
        = std::function<std::unique_ptr<meter::Meter>(const std::string &resource, meter::ReadingSource ask)>;

    AutoCalRun(Engine engine, MeterOpener openMeter, QObject *parent = nullptr);
    // Cancels a run still going and waits for it.
    ~AutoCalRun() override;

    // Holds lock, the card's, until the run has ended.
    void start(cardmodel::CardLock lock, const CalRegisters &card, const autocal::RunSpec &spec,
               const std::string &resource);
    bool running() const { return m_worker.joinable(); }
    // The engine stops at its next reading and leaves the card as found; a question to the
    // operator is withdrawn. reason goes into the record.
    void cancel(const std::string &reason = autocal::CancelledByUser);
    // Returns once the run has ended; the card accesses it still makes are served meanwhile.
    void waitFinished();
    // The same when the display is gone: only the run's own calls are served, nothing of the
    // window system runs.
    void finishWithoutDisplay();
    // Answers the question put by probeWanted (value ignored) or readingWanted.
    void answer(double value);

signals:
    void progressed(const QString &text, int done, int total);
    void channelChanged(const autocal::ChannelResult &channel);
    // Without a scanner: the operator puts the probe on channel's output, then answers.
    void probeWanted(int channel);
    // A meter read by hand: the operator types the reading [V or A] and answers with it.
    void readingWanted(const meter::ReadingRequest &request);
    void finished(const autocal::RunResult &result);

private:
    void progress(const std::string &text, int done, int total) override;
    void channelUpdated(const autocal::ChannelResult &channel) override;
    void placeProbe(int channel) override;
    std::string cancelReason() const override;
    double askReading(const meter::ReadingRequest &request);
    autocal::RunResult work(const CalRegisters &card, const autocal::RunSpec &spec, const std::string &resource);
    void workerDone(const autocal::RunResult &result);

    Engine m_engine;
    MeterOpener m_openMeter;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::string m_cancelReason; // set before m_cancel
    std::optional<cardmodel::CardLock> m_lock;
    OperatorAnswers m_answers;
};
