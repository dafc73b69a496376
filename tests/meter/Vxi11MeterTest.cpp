// The SCPI meter over VXI-11 against a stand-in instrument: readings that take their time,
// instruments that say "not ready" at once, silence, a link that breaks, IPv6.
#include "ScpiMeter.h"
#include "Vxi11Server.h"
#include "Vxi11Transport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using Waiting = Vxi11Server::Waiting;

// A bench meter's answers; READ? gives 1.2345 V.
std::optional<std::string> benchMeter(const std::string &message)
{
    // Messages are compared whole, so one that still carried a line end would match none of these.
    if (message == "*IDN?")
        return "Maker,DMM-6,SN6,1.0\n";
    if (message == "READ?")
        return "+1.23450000E+00\n";
    if (message == "SYST:ERR?")
        return "+0,\"No error\"\n";
    // An empty optional leaves the message unanswered. The tests of silence below use a lambda
    // that does this for every message.
    return std::nullopt;
}

// The meter takes over the transport. The flag behind cancel is read while a later read() waits,
// so it must outlive the meter; the tests declare it, like the server, ahead of the meter and so
// destroy it afterwards.
std::unique_ptr<meter::Meter> linkTo(const Vxi11Server &server, const std::atomic<bool> *cancel = nullptr)
{
    auto transport = std::make_unique<meter::Vxi11Transport>(server.host(), server.resource(), 3s, server.port());
    auto dmm = std::make_unique<meter::ScpiMeter>(server.resource(), std::move(transport), 3s);
    dmm->setCancel(cancel);
    return dmm;
}

class Vxi11Meter : public ::testing::TestWithParam<Waiting> {};

TEST_P(Vxi11Meter, IdentifiesConfiguresAndReads)
{
    Vxi11Server server(benchMeter, GetParam());
    const std::unique_ptr<meter::Meter> dmm = linkTo(server);
    EXPECT_EQ(dmm->identity(), "Maker,DMM-6,SN6,1.0");
    dmm->configure(meter::Function::DcVoltage, 10, 1);
    EXPECT_DOUBLE_EQ(dmm->read({}, 3s), 1.2345);
}

// A reading that takes longer than one wait for it: no word on standard error, and an
// instrument saying "I/O timeout" at once meanwhile is not a broken link.
TEST_P(Vxi11Meter, AReadingLongerThanOneWaitComesQuietly)
{
    Vxi11Server server(benchMeter, GetParam(), 1200ms);
    const std::unique_ptr<meter::Meter> dmm = linkTo(server);
    ::testing::internal::CaptureStderr();
    // The start value 0 makes the last check fail too if read() throws. EXPECT_NO_THROW swallows
    // the exception, so the capture of standard error is ended in that case as well.
    double reading = 0;
    EXPECT_NO_THROW(reading = dmm->read({}, 5s));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_DOUBLE_EQ(reading, 1.2345);
}

TEST_P(Vxi11Meter, SilenceIsATimeoutNotALostConnection)
{
    Vxi11Server server([](const std::string &) { return std::nullopt; }, GetParam());
    const std::unique_ptr<meter::Meter> dmm = linkTo(server);
    try {
        dmm->read({}, 700ms);
        ADD_FAILURE() << "no timeout";
    } catch (const meter::ConnectionLost &lost) {
        // ConnectionLost is caught ahead of MeterError, so that a broken link fails the test
        // instead of reaching the check of the timeout's wording.
        ADD_FAILURE() << lost.what();
    } catch (const meter::MeterError &error) {
        // The limit named is the 700 ms given to read(), worded as 0.7 s, not the 3 s linkTo()
        // passes on.
        EXPECT_EQ(std::string(error.what()), "the meter at " + server.resource() + " did not answer READ? within 0.7 s");
    }
}

TEST_P(Vxi11Meter, ACancelEndsTheWaitForASilentMeter)
{
    Vxi11Server server([](const std::string &) { return std::nullopt; }, GetParam());
    std::atomic<bool> cancel{false};
    const std::unique_ptr<meter::Meter> dmm = linkTo(server, &cancel);
    // The thread writes to cancel by reference and has to be joined before cancel goes out of
    // scope. EXPECT_THROW lets the test go on to join() even when it fails; returning early would
    // destroy a joinable thread and terminate the program.
    std::thread operatorPressesCtrlC([&] {
        std::this_thread::sleep_for(300ms);
        cancel = true;
    });
    // With a limit of 60 s and the flag set after 0.3 s, the wait can't have run out by itself
    // first.
    EXPECT_THROW(dmm->read({}, 60s), meter::MeterCancelled);
    operatorPressesCtrlC.join();
}

INSTANTIATE_TEST_SUITE_P(Instruments, Vxi11Meter, ::testing::Values(Waiting::UpToTimeout, Waiting::TimeoutAtOnce),
                         [](const auto &info) {
                             return std::string(info.param == Waiting::UpToTimeout ? "WaitingUpToTheTimeout"
                                                                                   : "SayingTimeoutAtOnce");
                         });

TEST(Vxi11Link, ThatBreaksIsALostConnectionNamingTheMeter)
{
    Vxi11Server server(benchMeter);
    const std::unique_ptr<meter::Meter> dmm = linkTo(server);
    // A first exchange proves that the link stood, so the failure below is the loss of a link and
    // not a failed connect.
    EXPECT_EQ(dmm->identity(), "Maker,DMM-6,SN6,1.0");
    server.hangUp = true;
    try {
        dmm->read({}, 3s);
        ADD_FAILURE() << "no lost connection";
    } catch (const meter::ConnectionLost &lost) {
        // rfind() with position 0 matches only at the start, so the text after the resource name
        // is left open.
        EXPECT_EQ(std::string(lost.what()).rfind("lost the connection to the meter at " + server.resource(), 0), 0u)
            << lost.what();
    }
}

TEST(Vxi11Link, ReachesAnInstrumentOverIpv6)
{
    Vxi11Server server(benchMeter, Waiting::UpToTimeout, 0ms, "::1");
    if (!server.listening())
        GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_EQ(server.resource(), "TCPIP::[::1]::INSTR");
    EXPECT_EQ(linkTo(server)->identity(), "Maker,DMM-6,SN6,1.0");
}

TEST(Vxi11Link, WithoutAnInstrumentIsRefusedNamingTheHost)
{
    int port = 0;
    {
        // The server lives only to obtain a port number. It is destroyed at the end of this block,
        // before the transport tries that port.
        Vxi11Server gone(benchMeter);
        port = gone.port();
    }
    try {
        // The constructor itself connects, so the refusal comes before any message is sent.
        meter::Vxi11Transport("127.0.0.1", "TCPIP::127.0.0.1::INSTR", 1s, port);
        ADD_FAILURE() << "linked to nothing";
    } catch (const meter::MeterError &error) {
        EXPECT_EQ(std::string(error.what()), "cannot connect to the meter at TCPIP::127.0.0.1::INSTR: no VXI-11 "
                                             "instrument answers at 127.0.0.1 (Connection refused)");
    }
}

} // namespace
