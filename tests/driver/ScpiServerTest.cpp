// The simulated meter over real sockets: several clients, bad and endless input, idle clients.
#include "AnalogModel.h"
#include "SimBackend.h"
#include "SimulatedMeterServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace veldrv;
using veldrv::dmm::Function;
using veldrv::dmm::SystematicError;
using veldrv::dmm::systematicErrors;
using Clock = std::chrono::steady_clock;
constexpr auto generous = std::chrono::seconds(20);

// A plain TCP client of the meter.
class Client {
public:
    explicit Client(int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~Client() { close(m_fd); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool connected() const { return m_connected; }

    // False once the server has closed the connection.
    bool send(const std::string &data)
    {
        for (size_t sent = 0; sent < data.size();) {
            const ssize_t count = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                return false;
            sent += static_cast<size_t>(count);
        }
        return true;
    }

    // The next line, or nothing when the connection closed or nothing came by the deadline.
    std::optional<std::string> line(Clock::duration wait = generous)
    {
        const Clock::time_point deadline = Clock::now() + wait;
        for (;;) {
            const size_t end = m_input.find('\n');
            if (end != std::string::npos) {
                std::string text = m_input.substr(0, end);
                m_input.erase(0, end + 1);
                return text;
            }
            pollfd polled{m_fd, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || poll(&polled, 1, static_cast<int>(left)) <= 0)
                return std::nullopt;
            char buffer[4096];
            const ssize_t count = recv(m_fd, buffer, sizeof buffer, 0);
            if (count <= 0) {
                m_closed = true;
                return std::nullopt;
            }
            m_input.append(buffer, static_cast<size_t>(count));
        }
    }

    std::optional<std::string> ask(const std::string &query)
    {
        return send(query + "\n") ? line() : std::nullopt;
    }

    // Waits (up to a generous deadline) until the server hangs up, reading what comes meanwhile.
    bool closedByServer()
    {
        const Clock::time_point deadline = Clock::now() + generous;
        while (!m_closed && Clock::now() < deadline)
            line(deadline - Clock::now());
        return m_closed;
    }

private:
    int m_fd;
    bool m_connected = false;
    bool m_closed = false;
    std::string m_input;
};

class MeterServer : public ::testing::Test {
protected:
    const SimCard &card() const { return *sim.cards().front(); }
    SimBackend sim{{{0x48F0, 0xE800, 0xE400}}, ""};
};

TEST_F(MeterServer, AnswersSeveralClientsAtOnceWithoutOneWaitingForAnother)
{
    SimulatedMeterServer server(card());
    Client slow(server.port()), quick(server.port());
    ASSERT_TRUE(slow.connected() && quick.connected());
    // Two readings of 100 power-line cycles: four seconds before the slow client's answer.
    ASSERT_TRUE(slow.send("VOLT:DC:NPLC 100;:READ?;:READ?\n"));
    EXPECT_EQ(quick.ask("*IDN?"), "veldrv-sim,Simulated DMM,SIM000001,1.0");
    EXPECT_EQ(slow.line(std::chrono::milliseconds(0)), std::nullopt);
    EXPECT_TRUE(slow.line().has_value());
}

TEST_F(MeterServer, AnswersClientsOneAfterAnother)
{
    SimulatedMeterServer server(card());
    for (int i = 0; i < 3; ++i) {
        Client client(server.port());
        EXPECT_EQ(client.ask("*OPC?"), "1");
    }
}

TEST_F(MeterServer, DropsAnOverlongLineAndGoesOn)
{
    SimulatedMeterServer server(card());
    Client client(server.port());
    ASSERT_TRUE(client.send(std::string(5000, 'A') + "\n"));
    ASSERT_TRUE(client.send(std::string(3000, 'B')));
    ASSERT_TRUE(client.send(std::string(3000, 'C') + "\n"));
    EXPECT_EQ(client.ask("SYST:ERR?"), "-363,\"Input buffer overrun\"");
    EXPECT_EQ(client.ask("SYST:ERR?"), "-363,\"Input buffer overrun\"");
    EXPECT_EQ(client.ask("SYST:ERR?"), "+0,\"No error\"");
}

TEST_F(MeterServer, BinaryInputIsAnErrorNotAnEnd)
{
    SimulatedMeterServer server(card());
    Client client(server.port());
    std::string garbage;
    for (int i = 0; i < 256; ++i)
        garbage += static_cast<char>(i == '\n' ? 0 : i);
    ASSERT_TRUE(client.send(garbage + "\n"));
    EXPECT_EQ(client.ask("SYST:ERR?"), "-101,\"Invalid character\"");
}

TEST_F(MeterServer, ClosesAClientThatSendsWithoutEnd)
{
    SimulatedMeterServer server(card());
    {
        Client flood(server.port());
        const std::string block(64 * 1024, 'X');
        bool open = true;
        for (int i = 0; i < 64 && open; ++i)
            open = flood.send(block);
        // Either the sends already failed, or the server drops the connection now.
        EXPECT_TRUE(!open || flood.closedByServer());
    }
    Client next(server.port());
    EXPECT_EQ(next.ask("*OPC?"), "1");
}

TEST_F(MeterServer, ClosesAClientThatNeverReadsItsAnswers)
{
    SimulatedMeterServer server(card());
    Client deaf(server.port());
    const std::string queries = [] {
        std::string text;
        for (int i = 0; i < 1000; ++i)
            text += "*IDN?;*IDN?;*IDN?;*IDN?\n";
        return text;
    }();
    bool open = true;
    for (int i = 0; i < 200 && open; ++i)
        open = deaf.send(queries);
    EXPECT_FALSE(open);
}

TEST_F(MeterServer, ClosesIdleClientsAndSurvivesOnesThatLeaveMidReading)
{
    dmm::ServerLimits limits;
    limits.idle = std::chrono::milliseconds(300);
    SimulatedMeterServer server(card(), 1, 0, {}, limits);
    {
        Client leaving(server.port());
        ASSERT_TRUE(leaving.send("READ?\n"));
    }
    Client measuring(server.port());
    // A reading of 100 power-line cycles (2 s) is no silence of the client's.
    EXPECT_TRUE(measuring.ask("VOLT:DC:NPLC 100;:READ?").has_value());
    Client idle(server.port());
    EXPECT_EQ(idle.ask("*OPC?"), "1");
    EXPECT_TRUE(idle.closedByServer());
}

// veldrv-sim dmm as a program: the card another process drives, measured; Ctrl+C ends it.
class DmmProgram : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            close(m_output);
    }

    void start(const std::vector<std::string> &args)
    {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        m_pid = fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            setenv("VELDRV_SIM_DIR", state.path().c_str(), 1);
            setenv("VELDRV_SIM_CARDS", "48E8@D800:D400", 1);
            std::vector<char *> argv{const_cast<char *>(VELDRV_SIM_PATH)};
            for (const std::string &arg : args)
                argv.push_back(const_cast<char *>(arg.c_str()));
            argv.push_back(nullptr);
            execv(VELDRV_SIM_PATH, argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        m_output = pipeEnds[0];
    }

    // What the program printed until text appeared, the program ended or the deadline passed.
    std::string outputUntil(const std::string &text)
    {
        const Clock::time_point deadline = Clock::now() + generous;
        while (m_printed.find(text) == std::string::npos && Clock::now() < deadline) {
            pollfd polled{m_output, POLLIN, 0};
            if (poll(&polled, 1, 100) <= 0)
                continue;
            char buffer[512];
            const ssize_t count = read(m_output, buffer, sizeof buffer);
            if (count <= 0)
                break;
            m_printed.append(buffer, static_cast<size_t>(count));
        }
        return m_printed;
    }

    // The exit status once the program has ended, or -1 when it is still running at the deadline.
    int exitStatus()
    {
        const Clock::time_point deadline = Clock::now() + generous;
        int status = 0;
        while (Clock::now() < deadline) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    TempDir state;
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_printed;
};

TEST_F(DmmProgram, MeasuresTheCardAnotherProcessDrivesAndEndsOnCtrlC)
{
    start({"dmm", "--listen", "127.0.0.1:0", "--noise", "0", "--seed", "5"});
    // Without noise, the 10 V range reads off only by its systematic error.
    const SystematicError offBy = systematicErrors(5).at({Function::DcVoltage, 10.0});
    const auto shown = [&](double value) { return value * (1 + offBy.gain) + offBy.offset; };
    const std::string banner = outputUntil("; press Ctrl+C");
    const size_t at = banner.find("listening on 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << banner;
    const int port = std::stoi(banner.substr(at + 23));

    SimBackend program({{0x48E8, 0xD800, 0xD400}}, state.path());
    program.write(0xD400 + rangeRegisterOffset(3), PortWidth::Byte, 2);
    program.write(0xD800 + 2 * 3, PortWidth::Word, 40000);
    Client client(port);
    const std::optional<std::string> answer = client.ask("SIM:PROB 3;:CONF:VOLT:DC 10;:VOLT:DC:NPLC 1;:READ?");
    ASSERT_TRUE(answer);
    EXPECT_NEAR(std::stod(*answer), shown(*outputValue(0xD800, 3, 2, 40000)), 1e-8);

    // The meter measures the card as it has aged, as a calibration after a year of use must find it.
    SimCard &card = *program.cardAt(0xD800);
    std::string error;
    ASSERT_TRUE(card.age(3650, 7, error)) << error;
    const double aged = *card.outputAt(3, 2, 40000);
    ASSERT_GT(std::abs(aged - *outputValue(0xD800, 3, 2, 40000)), 1e-4) << "ten years moved nothing";
    program.write(0xD800 + 2 * 3, PortWidth::Word, 40000);
    const std::optional<std::string> agedAnswer = client.ask("READ?");
    ASSERT_TRUE(agedAnswer);
    EXPECT_NEAR(std::stod(*agedAnswer), shown(aged), 1e-8);

    kill(m_pid, SIGINT);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_NE(outputUntil("stopped.").find("Simulated meter stopped."), std::string::npos);
    EXPECT_TRUE(client.closedByServer());
}

} // namespace
