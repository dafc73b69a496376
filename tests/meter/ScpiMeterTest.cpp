// The SCPI meter over a raw socket against the simulated meter, and against servers that
// misbehave: refused commands, silence, nonsense, hanging up.
#include "AnalogModel.h"
#include "OpenMeter.h"
#include "SimBackend.h"
#include "SimulatedMeterServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using meter::Function;
using meter::MeterError;

constexpr uint32_t cardBase = 0xE800;
constexpr uint32_t calBase = 0xE400;

// Everything the meter layer says is one line naming the resource; returns the message.
std::string failure(const std::function<void()> &action, const std::string &resource)
{
    try {
        action();
    } catch (const MeterError &error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(resource), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        return message;
    }
    ADD_FAILURE() << "no MeterError";
    return {};
}

meter::MeterOptions quick()
{
    meter::MeterOptions options;
    options.timeout = 5s;
    return options;
}

class SimulatedMeter : public ::testing::Test {
protected:
    const veldrv::SimCard &card() const { return *sim.cards().front(); }
    void setChannel(int channel, uint8_t range, uint16_t word)
    {
        sim.write(calBase + static_cast<uint32_t>(veldrv::rangeRegisterOffset(channel)), veldrv::PortWidth::Byte,
                  range);
        sim.write(cardBase + 2 * static_cast<uint32_t>(channel), veldrv::PortWidth::Word, word);
    }

    veldrv::SimBackend sim{{{0x48F0, cardBase, calBase}}, ""};
    SimulatedMeterServer server{card()};
};

TEST_F(SimulatedMeter, IdentifiesConfiguresAndReadsTheChannelsThroughTheScanner)
{
    setChannel(3, 5, 50000);
    setChannel(9, 6, 20000);
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(server.resource(), quick());
    EXPECT_EQ(dmm->resource(), server.resource());
    EXPECT_EQ(dmm->identity(), "veldrv-sim,Simulated DMM,0,1.0");
    dmm->reset();
    dmm->configure(Function::DcVoltage, 10, 1);
    dmm->closeChannel(104);
    EXPECT_NEAR(dmm->read({}, 5s), *card().output(3), 1e-8);
    dmm->configure(Function::DcCurrent, 0.1, 1);
    dmm->closeChannel(110);
    EXPECT_NEAR(dmm->read({}, 5s), *card().output(9) / 1000, 1e-10);
    EXPECT_TRUE(dmm->errors().empty());
}

struct RefusalCase {
    const char *name;
    std::function<void(meter::Meter &)> action;
    const char *message;
    friend void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }
};

class Refusals : public SimulatedMeter, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, AreReportedWithTheMetersOwnText)
{
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(server.resource(), quick());
    dmm->reset();
    const std::string message = failure([&] { GetParam().action(*dmm); }, server.resource());
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    EXPECT_TRUE(dmm->errors().empty()); // the queue was read out
}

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
    const std::string message = failure([&] { dmm->read({}, 200ms); }, server.resource());
    EXPECT_NE(message.find("did not answer READ? within 0.2 s"), std::string::npos) << message;
}

// A server of one connection that answers each line as answer() says: text to send (a line
// end is not added), or nothing to stay silent.
class ScriptedServer {
public:
    enum class Behaviour {
        Answer,     // sends each answer at once
        ByteByByte, // sends each answer a byte at a time
        HangUp,     // ends the connection after the first line
    };

    explicit ScriptedServer(std::function<std::optional<std::string>(const std::string &)> answer,
                            Behaviour behaviour = Behaviour::Answer)
        : m_answer(std::move(answer)), m_behaviour(behaviour)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(m_listener, 1);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }

    std::string resource() const { return "TCPIP::127.0.0.1::" + std::to_string(m_port) + "::SOCKET"; }

private:
    bool waitReadable(int fd)
    {
        while (!m_stop) {
            pollfd polled{fd, POLLIN, 0};
            if (poll(&polled, 1, 50) > 0)
                return true;
        }
        return false;
    }

    void serve()
    {
        if (!waitReadable(m_listener))
            return;
        const int fd = accept(m_listener, nullptr, nullptr);
        std::string input;
        char buffer[256];
        while (waitReadable(fd)) {
            const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            input.append(buffer, static_cast<size_t>(count));
            size_t end;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::optional<std::string> answer = m_answer(input.substr(0, end));
                input.erase(0, end + 1);
                const size_t piece = m_behaviour == Behaviour::ByteByByte ? 1 : std::string::npos;
                for (size_t at = 0; answer && at < answer->size(); at += piece) {
                    ::send(fd, answer->data() + at, std::min(piece, answer->size() - at), MSG_NOSIGNAL);
                    if (piece == 1)
                        std::this_thread::sleep_for(1ms);
                }
                if (m_behaviour == Behaviour::HangUp) {
                    close(fd);
                    return;
                }
            }
        }
        close(fd);
    }

    std::function<std::optional<std::string>(const std::string &)> m_answer;
    Behaviour m_behaviour;
    int m_listener;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(MisbehavingMeter, SilenceIsATimeoutNamingTheMeterAndTheCommand)
{
    ScriptedServer silent([](const std::string &) { return std::nullopt; });
    meter::MeterOptions options;
    options.timeout = 300ms;
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(silent.resource(), options);
    const std::string message = failure([&] { dmm->identity(); }, silent.resource());
    EXPECT_NE(message.find("did not answer *IDN? within 0.3 s"), std::string::npos) << message;
    EXPECT_NE(failure([&] { dmm->read({}, 300ms); }, silent.resource()).find("READ?"), std::string::npos);
}

TEST(MisbehavingMeter, AnAnswerThatIsNoNumberIsRefused)
{
    ScriptedServer chatty([](const std::string &line) -> std::optional<std::string> {
        return line == "READ?" ? "OVERLOAD\r\n" : "+0,\"No error\"\n";
    });
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(chatty.resource(), quick());
    const std::string message = failure([&] { dmm->read({}, 5s); }, chatty.resource());
    EXPECT_NE(message.find("answered READ? with \"OVERLOAD\", not a number"), std::string::npos) << message;
}

TEST(MisbehavingMeter, AnAnswerInPiecesIsOneLine)
{
    ScriptedServer dribbling([](const std::string &) -> std::optional<std::string> { return "+1.25E+00\r\n"; },
                             ScriptedServer::Behaviour::ByteByByte);
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(dribbling.resource(), quick());
    EXPECT_DOUBLE_EQ(dmm->read({}, 5s), 1.25);
}

TEST(MisbehavingMeter, AMeterThatHangsUpIsALostConnection)
{
    ScriptedServer rude([](const std::string &) { return std::nullopt; }, ScriptedServer::Behaviour::HangUp);
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(rude.resource(), quick());
    const std::string message = failure([&] { dmm->identity(); }, rude.resource());
    EXPECT_NE(message.find("closed the connection"), std::string::npos) << message;
}

TEST(MisbehavingMeter, EndlessAnswerWithoutLineEndIsRefused)
{
    ScriptedServer endless([](const std::string &) { return std::string(100 * 1024, '1'); });
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(endless.resource(), quick());
    const std::string message = failure([&] { dmm->identity(); }, endless.resource());
    EXPECT_NE(message.find("more than 64 KiB without a line end"), std::string::npos) << message;
}

TEST(MeterConnection, NobodyListeningIsReportedWithTheReason)
{
    int port = 0;
    {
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
    EXPECT_NE(failure([&] { meter::openMeter("TCPIP::no-such-host.invalid::SOCKET", options); },
                      "TCPIP::no-such-host.invalid::SOCKET")
                  .find("cannot connect"),
              std::string::npos);
    EXPECT_NE(failure([&] { meter::openMeter("TCPIP::127.0.0.1::INSTR", options); }, "TCPIP::127.0.0.1::INSTR")
                  .find("no VXI-11 instrument answers at 127.0.0.1"),
              std::string::npos);
}

} // namespace
