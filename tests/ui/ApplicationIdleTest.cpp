// The application's idle handler: when it runs, removing itself, Done, its context, and errors.
#include "ApplicationIdle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// A real event loop waits for events, so the application goes idle in it.
void RunEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

class ApplicationIdle : public testing::Test
{
protected:
    void TearDown() override { ClearApplicationIdleHandler(); }
    QObject context;
};

TEST_F(ApplicationIdle, RunsWhenTheQueueRunsEmptyWithTheApplicationAsSender)
{
    QList<QObject *> senders;
    QList<bool> dones;
    SetApplicationIdleHandler(&context, [&](QObject *sender, bool &done) {
        senders.append(sender);
        dones.append(done);
    });
    EXPECT_TRUE(senders.isEmpty());
    RunEventLoop(30);
    ASSERT_FALSE(senders.isEmpty());
    EXPECT_EQ(senders.first(), QCoreApplication::instance());
    EXPECT_TRUE(dones.first());
}

TEST_F(ApplicationIdle, HandlerThatRemovesItselfRunsOnce)
{
    int calls = 0;
    SetApplicationIdleHandler(&context, [&calls](QObject *, bool &) {
        ClearApplicationIdleHandler();
        ++calls;   // the handler's own state is still there after it removed itself
    });
    for (int i = 0; i < 5; ++i)
        RunEventLoop(10);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(HasApplicationIdleHandler());
}

TEST_F(ApplicationIdle, DoneFalseAsksForAnotherCallAtOnce)
{
    int calls = 0;
    SetApplicationIdleHandler(&context, [&calls](QObject *, bool &done) {
        if (++calls == 3)
            ClearApplicationIdleHandler();
        else
            done = false;
    });
    // Nothing but the loop's own end is pending: without the request the loop would wait for it
    // after the first call.
    RunEventLoop(500);
    EXPECT_EQ(calls, 3);
}

TEST_F(ApplicationIdle, HandlerIsDroppedWithItsContext)
{
    auto owner = std::make_unique<QObject>();
    int calls = 0;
    SetApplicationIdleHandler(owner.get(), [&calls](QObject *, bool &) { ++calls; });
    owner.reset();
    EXPECT_FALSE(HasApplicationIdleHandler());
    RunEventLoop(20);
    EXPECT_EQ(calls, 0);
}

TEST_F(ApplicationIdle, ErrorIsRaisedAgainWhereEventsAreDelivered)
{
    SetApplicationIdleHandler(&context, [](QObject *, bool &) {
        ClearApplicationIdleHandler();
        throw std::runtime_error("Not enough timers available");
    });
    // The idle moment itself, as the event loop signals it; the error must not escape there.
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
    // Event delivery is where the application's standard error report catches it.
    EXPECT_THROW(QCoreApplication::sendPostedEvents(), std::runtime_error);
}

} // namespace
