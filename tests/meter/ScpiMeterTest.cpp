// The SCPI meter over a raw socket against the simulated meter, and against servers that
// misbehave: refused commands, silence, nonsense, hanging up.
#include "AnalogModel.h"
#include "OpenMeter.h"
#include "SimBackend.h"
#include "SimulatedDmm.h"
#include "ScriptedServer.h"
#include "SimulatedMeterServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using meter::Function;
using meter::MeterError;

// What the simulated meter of seed 1 shows for an input on a measuring range: without noise,
// the input off by that range's systematic error.
double shownBySeed1(veldrv::dmm::Function function, double range, double input)
{
    // The table is looked up by the exact pair of function and range, so callers must pass a range
    // the model lists, such as 10 for volts or 0.1 for amperes.
    const veldrv::dmm::SystematicError offBy = veldrv::dmm::systematicErrors(1).at({function, range});
    // The gain is a fraction of the input and the offset is in the input's own unit. With a gain
    // of 0.001 and an offset of 0.002, an input of 5 shows as 5 * 1.001 + 0.002 = 5.007.
    return input * (1 + offBy.gain) + offBy.offset;
}
constexpr auto Volts = veldrv::dmm::Function::DcVoltage;
constexpr auto Amperes = veldrv::dmm::Function::DcCurrent;

// The fixture builds its simulated card at these two addresses and setChannel() writes to them, so
// both uses have to share the constants.
constexpr uint32_t cardBase = 0xE800;
constexpr uint32_t calBase = 0xE400;

// Everything the meter layer says is one line naming the resource; returns the message.
std::string failure(const std::function<void()> &action, const std::string &resource)
{
    // Only MeterError is caught. Any other exception leaves this helper and fails the test that
    // called it.
    try {
        action();
    } catch (const MeterError &error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(resource), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        return message;
    }
    // Reached only when the action threw nothing. The empty string returned next makes the
    // caller's own search for a text fail as well, but does not stop the test.
    ADD_FAILURE() << "no MeterError";
    return {};
}

// Five seconds is ample for a local server, yet keeps a test that hangs from waiting long.
meter::MeterOptions quick()
{
    meter::MeterOptions options;
    options.timeout = 5s;
    return options;
}

// A simulated card and a meter server that measures its outputs. GoogleTest builds a new fixture
// for each test, so channel settings and queued errors do not carry over from one test to the
// next.
class SimulatedMeter : public ::testing::Test {
protected:
    const veldrv::SimCard &card() const { return *sim.cards().front(); }
    void setChannel(int channel, uint8_t range, uint16_t word)
    {
        // The range code goes to the calibration region, at the offset that rangeRegisterOffset()
        // gives for this channel.
        sim.write(calBase + static_cast<uint32_t>(veldrv::rangeRegisterOffset(channel)), veldrv::PortWidth::Byte,
                  range);
        // Each channel has a 16-bit output register, hence two bytes per channel: channel 3 is
        // written at 0xE806 and channel 9 at 0xE812.
        sim.write(cardBase + 2 * static_cast<uint32_t>(channel), veldrv::PortWidth::Word, word);
    }

    // Must stay declared before the server, which is built from card() and so needs sim to exist.
    // Members are destroyed in reverse order, so the server also goes first.
    veldrv::SimBackend sim{{{0x48F0, cardBase, calBase}}, ""};
    SimulatedMeterServer server{card()};
};

// Scanner channels are numbered from 101 and card channels from 0, so card channel 3 is measured
// by closing 104 and channel 9 by closing 110.
TEST_F(SimulatedMeter, IdentifiesConfiguresAndReadsTheChannelsThroughTheScanner)
{
    setChannel(3, 5, 50000);
    setChannel(9, 6, 20000);
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(server.resource(), quick());
    EXPECT_EQ(dmm->resource(), server.resource());
    EXPECT_EQ(dmm->identity(), "veldrv-sim,Simulated DMM,SIM000001,1.0");
    dmm->reset();
    dmm->configure(Function::DcVoltage, 10, 1);
    dmm->closeChannel(104);
    EXPECT_NEAR(dmm->read({}, 5s), shownBySeed1(Volts, 10, *card().output(3)), 1e-8);
    dmm->configure(Function::DcCurrent, 0.1, 1);
    dmm->closeChannel(110);
    // The card's output on this range is divided by 1000 to get the amperes the meter reads in.
    EXPECT_NEAR(dmm->read({}, 5s), shownBySeed1(Amperes, 0.1, *card().output(9) / 1000), 1e-10);
    // A command the meter had refused along the way would have left an entry here.
    EXPECT_TRUE(dmm->errors().empty());
}

// A meter that closes connections left idle, as meters and firewalls do while the operator
// moves the probe: the next command finds it again, its settings kept.
TEST_F(SimulatedMeter, AConnectionTheMeterClosedWhileIdleIsOpenedAgain)
{
    // A server of its own with a short idle limit, because the fixture's server keeps the default
    // limits.
    veldrv::dmm::ServerLimits limits;
    limits.idle = 200ms;
    SimulatedMeterServer closing(card(), 1, 0, {}, limits);
    setChannel(2, 5, 50000);
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(closing.resource(), quick());
    dmm->configure(Function::DcVoltage, 10, 1);
    dmm->closeChannel(103);
    // More than three times the idle limit, so the server has closed the connection before read()
    // sends anything.
    std::this_thread::sleep_for(700ms);
    // The expected value holds only for DC volts on the 10 V range with channel 103 closed. A
    // reconnection that lost any of these settings would therefore show as a wrong reading, not
    // just as an error.
    EXPECT_NEAR(dmm->read({}, 5s), shownBySeed1(Volts, 10, *card().output(2)), 1e-8);
}

struct RefusalCase {
    const char *name;
    std::function<void(meter::Meter &)> action;
    const char *message;
    // GoogleTest finds this by argument lookup when it prints a parameter. The name says more than
    // the bytes of the structure would.
    friend void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in ::testing::Test a
// second time beside the one SimulatedMeter already derives from.
class Refusals : public SimulatedMeter, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, AreReportedWithTheMetersOwnText)
{
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(server.resource(), quick());
    dmm->reset();
    // The reset comes before this and outside failure(), so the error caught here can only stem
    // from the case's own action.
    const std::string message = failure([&] { GetParam().action(*dmm); }, server.resource());
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    EXPECT_TRUE(dmm->errors().empty()); // the queue was read out
}

// The texts name the exact command that was refused. configure() sends the range and the
// integration time separately, so 5000 V is blamed on CONF:VOLT:DC and 1000 power line cycles on
// CURR:DC:NPLC. The last argument turns the case name into the test name, which may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, Refusals,
    ::testing::Values(
        RefusalCase{"RangeBeyondTheMeter", [](meter::Meter &m) { m.configure(Function::DcVoltage, 5000, 1); },
                    "refused CONF:VOLT:DC 5000: -222,\"Data out of range\""},
        RefusalCase{"IntegrationTooLong", [](meter::Meter &m) { m.configure(Function::DcCurrent, 0.1, 1000); },
                    "refused CURR:DC:NPLC 1000: -222,\"Data out of range\""},
        RefusalCase{"NoSuchScannerChannel", [](meter::Meter &m) { m.closeChannel(117); },
                    "refused ROUT:CLOS (@117): -222,\"Data out of range\""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SimulatedMeter, AReadingSlowerThanItsTimeoutIsATimeoutNamingTheMeter)
{
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(server.resource(), quick());
    dmm->configure(Function::DcVoltage, 10, 100); // two seconds a reading
    // The timeout given to read() counts here, not the 5 s from quick(): the message says 0.2 s, a
    // tenth of what the reading takes.
    const std::string message = failure([&] { dmm->read({}, 200ms); }, server.resource());
    EXPECT_NE(message.find("did not answer READ? within 0.2 s"), std::string::npos) << message;
}

TEST(MisbehavingMeter, SilenceIsATimeoutNamingTheMeterAndTheCommand)
{
    // An empty optional means the server takes the line and says nothing. Opening the meter must
    // still succeed, since the failure is expected only from the first question.
    ScriptedServer silent([](const std::string &) { return std::nullopt; });
    meter::MeterOptions options;
    options.timeout = 300ms;
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(silent.resource(), options);
    const std::string message = failure([&] { dmm->identity(); }, silent.resource());
    EXPECT_NE(message.find("did not answer *IDN? within 0.3 s"), std::string::npos) << message;
    // A second question on the same meter after a timeout must name itself, READ?, and not the
    // *IDN? that went unanswered before it.
    EXPECT_NE(failure([&] { dmm->read({}, 300ms); }, silent.resource()).find("READ?"), std::string::npos);
}

TEST(MisbehavingMeter, AnAnswerThatIsNoNumberIsRefused)
{
    // Only READ? is answered with a word. Any other question gets the answer of an empty error
    // queue, so that no queued error can be reported in place of the bad reading.
    ScriptedServer chatty([](const std::string &line) -> std::optional<std::string> {
        return line == "READ?" ? "OVERLOAD\r\n" : "+0,\"No error\"\n";
    });
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(chatty.resource(), quick());
    const std::string message = failure([&] { dmm->read({}, 5s); }, chatty.resource());
    // The answer is quoted without its carriage return and line feed, which would otherwise break
    // the one-line rule that failure() checks.
    EXPECT_NE(message.find("answered READ? with \"OVERLOAD\", not a number"), std::string::npos) << message;
}

// How meters write an empty error queue, and an entry before it.
struct ErrorQueueCase {
    const char *empty;         // the answer once the queue is empty
    std::vector<std::string> entries; // before it
};

class ErrorQueue : public ::testing::TestWithParam<ErrorQueueCase> {};

TEST_P(ErrorQueue, EndsAtAnyWrittenFormOfCodeZero)
{
    const ErrorQueueCase &c = GetParam();
    // Declared before the server because the server's callback holds a reference to it and must
    // not outlive it.
    size_t asked = 0;
    ScriptedServer meter([&](const std::string &line) -> std::optional<std::string> {
        if (line != "SYST:ERR?")
            return std::nullopt;
        // Hands out the entries in order, then repeats the empty form for as long as it is asked.
        // With two entries, the third SYST:ERR? is the first to get the empty form, and errors()
        // must stop there.
        return (asked < c.entries.size() ? c.entries[asked++] : std::string(c.empty)) + "\n";
    });
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(meter.resource(), quick());
    // Entries come back word for word, with sign and quotes, and the closing zero entry is not
    // among them.
    EXPECT_EQ(dmm->errors(), c.entries);
}

// Zero may carry a sign, further zeros or blanks, or stand without a text. "+010" checks the
// opposite: it starts with a zero but is code 10, so it must be kept as an entry and not end the
// queue.
INSTANTIATE_TEST_SUITE_P(
    Forms, ErrorQueue,
    ::testing::Values(ErrorQueueCase{"0,\"No error\"", {}}, ErrorQueueCase{"+0,\"No error\"", {}},
                      ErrorQueueCase{"-0,\"No error\"", {}}, ErrorQueueCase{"+000,\"No error\"", {}},
                      ErrorQueueCase{" +0 ,\"No error\"", {}}, ErrorQueueCase{"0", {}},
                      ErrorQueueCase{"+000,\"No error\"", {"-113,\"Undefined header\"", "+100,\"Command error\""}},
                      ErrorQueueCase{"+0,\"No error\"", {"-100,\"Command error\"", "+010,\"Overload\""}}));

TEST(MisbehavingMeter, AnAnswerInPiecesIsOneLine)
{
    // The pieces matter because a beginning such as "+1.2" is a valid number too. Only waiting for
    // the line end gives 1.25.
    ScriptedServer dribbling([](const std::string &) -> std::optional<std::string> { return "+1.25E+00\r\n"; },
                             ScriptedServer::Behaviour::ByteByByte);
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(dribbling.resource(), quick());
    EXPECT_DOUBLE_EQ(dmm->read({}, 5s), 1.25);
}

TEST(MisbehavingMeter, AMeterThatHangsUpIsALostConnection)
{
    ScriptedServer rude([](const std::string &) { return std::nullopt; }, ScriptedServer::Behaviour::HangUp);
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(rude.resource(), quick());
    const std::string message = failure([&] { dmm->read({}, 5s); }, rude.resource());
    // The first question here is READ?, so the hang-up is reported as a closed connection. The
    // same behaviour after *IDN? is worded differently, see NotAMeter.
    EXPECT_NE(message.find("the meter at " + rude.resource() + " closed the connection"), std::string::npos)
        << message;
}

TEST(MisbehavingMeter, EndlessAnswerWithoutLineEndIsRefused)
{
    // 100 KiB without a line feed is well past the 64 KiB limit, so the answer is refused for its
    // length and not held until the timeout.
    ScriptedServer endless([](const std::string &) { return std::string(100 * 1024, '1'); });
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(endless.resource(), quick());
    const std::string message = failure([&] { dmm->identity(); }, endless.resource());
    EXPECT_NE(message.find("more than 64 KiB without a line end"), std::string::npos) << message;
}

// What listens on a port instead of a meter, and what the meter layer says of it.
struct NotAMeterCase {
    const char *name;
    std::optional<std::string> answer; // to the first line; nothing: no answer
    ScriptedServer::Behaviour behaviour;
    // Only the part after the fixed beginning that the test puts in front.
    std::string message;
    friend void PrintTo(const NotAMeterCase &c, std::ostream *os) { *os << c.name; }
};

class NotAMeter : public ::testing::TestWithParam<NotAMeterCase> {};

TEST_P(NotAMeter, IsNamedAsNoMeterAtOnce)
{
    const NotAMeterCase &c = GetParam();
    ScriptedServer other([&](const std::string &) { return c.answer; }, c.behaviour);
    const std::unique_ptr<meter::Meter> device = meter::openMeter(other.resource(), quick());
    const std::string message = failure([&] { device->identity(); }, other.resource());
    // Compared whole. The resource and the *IDN? question are the same in each case, and only the
    // evidence at the end differs.
    EXPECT_EQ(message, "the device at " + other.resource() + " did not answer *IDN? as a meter does: " + c.message);
}

// Just the first line of an answer is quoted, so the web server's header stays out. Long lines are
// cut: 100 characters come back as the first 40 and "...".
INSTANTIATE_TEST_SUITE_P(
    Servers, NotAMeter,
    ::testing::Values(
        NotAMeterCase{"WebServer", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n",
                      ScriptedServer::Behaviour::HangUp, "it sent \"HTTP/1.1 400 Bad Request\""},
        NotAMeterCase{"HangsUpOnTheQuestion", std::nullopt, ScriptedServer::Behaviour::HangUp,
                      "it closed the connection"},
        NotAMeterCase{"LongGreeting", std::string(100, 'x') + "\n", ScriptedServer::Behaviour::Answer,
                      "it sent \"" + std::string(40, 'x') + "...\""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MeterWaits, ACancelEndsTheWaitForASilentMeter)
{
    ScriptedServer silent([](const std::string &) { return std::nullopt; });
    meter::MeterOptions options;
    options.timeout = 60s; // far beyond the test's patience: only the cancel can end the wait
    // The meter gets only a pointer to this flag, so the flag is declared first and outlives it.
    // It is atomic because another thread sets it while read() is waiting.
    std::atomic<bool> cancel{false};
    options.cancel = &cancel;
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(silent.resource(), options);
    std::thread operatorPressesCtrlC([&] {
        // Gives read() time to be waiting already when the cancel arrives.
        std::this_thread::sleep_for(300ms);
        cancel = true;
    });
    EXPECT_THROW(dmm->read({}, 60s), meter::MeterCancelled);
    // Has to be reached whatever read() did, as destroying a thread that was not joined ends the
    // program. EXPECT_THROW carries on after a failure, where ASSERT_THROW would return.
    operatorPressesCtrlC.join();
}

TEST(MeterWaits, AResetIsGivenLongerThanACommand)
{
    ScriptedServer slow([](const std::string &line) -> std::optional<std::string> {
        if (line != "*OPC?")
            return std::nullopt;
        // 800 ms is longer than the 300 ms set below for ordinary commands, so a reset() that
        // waited for *OPC? no longer than that would throw.
        std::this_thread::sleep_for(800ms); // testing itself after *RST
        return "1\n";
    });
    meter::MeterOptions options;
    options.timeout = 300ms;
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(slow.resource(), options);
    EXPECT_NO_THROW(dmm->reset());
}

TEST(MeterConnection, NobodyListeningIsReportedWithTheReason)
{
    int port = 0;
    {
        // Started only to learn a port number. The end of the block destroys the server, so nobody
        // listens there when the meter is opened.
        ScriptedServer gone([](const std::string &) { return std::nullopt; });
        port = std::stoi(gone.resource().substr(18));
    }
    const std::string resource = "TCPIP::127.0.0.1::" + std::to_string(port) + "::SOCKET";
    const std::string message = failure([&] { meter::openMeter(resource, quick()); }, resource);
    EXPECT_NE(message.find("cannot connect to the meter at " + resource + ": Connection refused"), std::string::npos)
        << message;
}

TEST(MeterConnection, UnknownHostAndNoVxi11InstrumentAreReported)
{
    meter::MeterOptions options;
    options.timeout = 1s;
    // Names under .invalid are reserved and never resolve, so the lookup fails on any network.
    EXPECT_NE(failure([&] { meter::openMeter("TCPIP::no-such-host.invalid::SOCKET", options); },
                      "TCPIP::no-such-host.invalid::SOCKET")
                  .find("cannot connect"),
              std::string::npos);
    // This host does exist, so the failure must come from the search for an instrument. The
    // message names the bare host as well as the resource.
    EXPECT_NE(failure([&] { meter::openMeter("TCPIP::127.0.0.1::INSTR", options); }, "TCPIP::127.0.0.1::INSTR")
                  .find("no VXI-11 instrument answers at 127.0.0.1"),
              std::string::npos);
}

} // namespace
