// The simulated meter over real sockets: several clients, bad and endless input, idle clients.
#include "AnalogModel.h"
#include "DmmProcess.h"
#include "SimBackend.h"
#include "SimulatedMeterServer.h"

#include <gtest/gtest.h>

namespace {

using namespace veldrv;
using veldrv::dmm::Function;
using veldrv::dmm::SystematicError;
using veldrv::dmm::systematicErrors;
using dmmtest::Client;

// Most tests here run a SimulatedMeterServer inside the test program, on the fixture's one
// simulated card, and talk to it through Client sockets in lines that end with a newline. The card
// is handed over by reference from sim, a member of the fixture, so it outlives each server, which
// is a local of the test body. Misbehaviour shows either as an entry read back with SYST:ERR? or
// as a closed connection. The last test runs the meter as a separate process instead, and the
// state folder is what joins that process to the card driven here.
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
    // Asked only after the quick client has its answer: nothing may have arrived yet, which proves
    // the server served one client while the other's readings were running.
    EXPECT_EQ(slow.line(std::chrono::milliseconds(0)), std::nullopt);
    EXPECT_TRUE(slow.line().has_value());
}

TEST_F(MeterServer, AnswersClientsOneAfterAnother)
{
    SimulatedMeterServer server(card());
    for (int i = 0; i < 3; ++i) {
        // The client is destroyed at the end of each round, so each new connection follows one
        // that has already left.
        Client client(server.port());
        EXPECT_EQ(client.ask("*OPC?"), "1");
    }
}

TEST_F(MeterServer, DropsAnOverlongLineAndGoesOn)
{
    SimulatedMeterServer server(card());
    Client client(server.port());
    ASSERT_TRUE(client.send(std::string(5000, 'A') + "\n"));
    // The second line comes in two sends, 6000 characters in all. With the first line that makes
    // exactly two errors and then none, so one error stands for one dropped line, not for one
    // send.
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
    // Puts every byte value in one line: the newline is replaced by 0, as it would otherwise split
    // the garbage into two lines.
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
        // Up to 64 blocks of 64 KiB, 4 MiB without a newline; the loop stops at the first send
        // that fails.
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
    // Each send is 24,000 bytes and asks for 4000 answers of 38 characters, over 150 kB. None is
    // read, so they pile up until the server gives up and a send fails.
    bool open = true;
    for (int i = 0; i < 200 && open; ++i)
        open = deaf.send(queries);
    EXPECT_FALSE(open);
}

TEST_F(MeterServer, ClosesIdleClientsAndSurvivesOnesThatLeaveMidReading)
{
    dmm::ServerLimits limits;
    // Far shorter than the 2 s reading below, so that reading is answered only if measuring time
    // does not count as idle.
    limits.idle = std::chrono::milliseconds(300);
    SimulatedMeterServer server(card(), 1, 0, {}, limits);
    {
        Client leaving(server.port());
        ASSERT_TRUE(leaving.send("READ?\n"));
    }
    Client measuring(server.port());
    // A reading of 100 power-line cycles (2 s) is no silence of the client's.
    EXPECT_TRUE(measuring.ask("VOLT:DC:NPLC 100;:READ?").has_value());
    // This client gets an answer first, so it is closed for falling silent later, not for never
    // having spoken.
    Client idle(server.port());
    EXPECT_EQ(idle.ask("*OPC?"), "1");
    EXPECT_TRUE(idle.closedByServer());
}

// veldrv-sim dmm as a program: the card another process drives, measured; Ctrl+C ends it.
TEST(DmmProgram, MeasuresTheCardAnotherProcessDrivesAndEndsOnCtrlC)
{
    dmmtest::DmmProcess dmm({"dmm", "--listen", "127.0.0.1:0", "--noise", "0", "--seed", "5"});
    // Without noise, the 10 V range reads off only by its systematic error.
    const SystematicError offBy = systematicErrors(5).at({Function::DcVoltage, 10.0});
    // What the meter shows for a true value: a gain error of 0.001 and an offset of 0.002 would
    // turn 5 V into 5.007 V.
    const auto shown = [&](double value) { return value * (1 + offBy.gain) + offBy.offset; };
    const int port = dmm.port();
    ASSERT_NE(port, 0) << dmm.outputUntil("; press Ctrl+C");

    SimBackend program({{0x48E8, 0xD800, 0xD400}}, dmm.state());
    program.write(0xD400 + rangeRegisterOffset(3), PortWidth::Byte, 2);
    // Each output has a 16-bit word, two bytes of ports, so output 3 is at 0xD806. Output 3, range
    // 2 and word 40000 must match the arguments of outputValue below.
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
    // The shift must be far above the tolerance of 1e-8, or the second reading could pass with the
    // value from before the ageing.
    ASSERT_GT(std::abs(aged - *outputValue(0xD800, 3, 2, 40000)), 1e-4) << "ten years moved nothing";
    program.write(0xD800 + 2 * 3, PortWidth::Word, 40000);
    const std::optional<std::string> agedAnswer = client.ask("READ?");
    ASSERT_TRUE(agedAnswer);
    EXPECT_NEAR(std::stod(*agedAnswer), shown(aged), 1e-8);

    // The client is still connected here, so the program has to end without waiting for its
    // clients to leave.
    dmm.interrupt();
    EXPECT_EQ(dmm.exitStatus(), 0);
    EXPECT_NE(dmm.outputUntil("stopped.").find("Simulated meter stopped."), std::string::npos);
    EXPECT_TRUE(client.closedByServer());
}

} // namespace
