// The veldrv-sim commands as a technician types them.
#include "VeldrvSim.h"

#include "AnalogModel.h"
#include "Detune.h"
#include "SimBackend.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

using namespace veldrv;

class VeldrvSimTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VELDRV_SIM_DIR", state.path().c_str(), 1);
        unsetenv("VELDRV_SIM_CARDS");
        unsetenv("VELDRV_BACKEND");
    }

    int run(std::vector<std::string> args)
    {
        out.str("");
        err.str("");
        return runVeldrvSim(args, out, err, false, stop);
    }

    TempDir state;
    std::ostringstream out, err;
    volatile std::sig_atomic_t stop = 1;
};

struct UsageCase {
    const char *name;
    std::vector<std::string> args;
    int exitCode;
    const char *message; // part of what goes to standard error
    friend void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.name; }
};

class VeldrvSimUsage : public VeldrvSimTool, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(VeldrvSimUsage, RefusesBadCommandLinesWithAClearMessage)
{
    const UsageCase &c = GetParam();
    EXPECT_EQ(run(c.args), c.exitCode);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, VeldrvSimUsage,
    ::testing::Values(UsageCase{"NoCommand", {}, 2, "no command given"},
                      UsageCase{"UnknownCommand", {"frob"}, 2, "unknown command \"frob\""},
                      UsageCase{"UnknownOption", {"--verbose"}, 2, "unknown command \"--verbose\""},
                      UsageCase{"ListWithArgument", {"list", "E800"}, 2, "unexpected argument \"E800\""},
                      UsageCase{"MeterWithBadOption", {"meter", "--wach"}, 2, "unexpected argument \"--wach\""},
                      UsageCase{"DumpWithoutBase", {"dump"}, 2, "dump needs the BASE"},
                      UsageCase{"DumpWithTwoBases", {"dump", "E800", "D800"}, 2, "unexpected argument \"D800\""},
                      UsageCase{"MalformedBase", {"dump", "E8G0"}, 2, "\"E8G0\" is not a hexadecimal"},
                      UsageCase{"TooLongBase", {"reset", "1E800"}, 2, "\"1E800\" is not a hexadecimal"},
                      UsageCase{"UnknownBase", {"dump", "E900"}, 1, "no simulated card at E900 (cards at: E800 or E400, D800 or D400)"},
                      UsageCase{"UnknownBaseToReset", {"reset", "0x1000"}, 1, "no simulated card at 1000"},
                      UsageCase{"DmmListenWithoutPort", {"dmm", "--listen", "localhost"}, 2, "is not ADDR:PORT"},
                      UsageCase{"DmmListenPortTooLarge", {"dmm", "--listen", "127.0.0.1:65536"}, 2, "is not ADDR:PORT"},
                      UsageCase{"DmmOptionWithoutValue", {"dmm", "--seed"}, 2, "--seed needs a value"},
                      UsageCase{"DmmSeedNotANumber", {"dmm", "--seed", "x1"}, 2, "--seed \"x1\" is not a whole number"},
                      UsageCase{"DmmNegativeNoise", {"dmm", "--noise", "-1"}, 2, "--noise \"-1\""},
                      UsageCase{"DmmIdleZero", {"dmm", "--idle", "0"}, 2, "--idle \"0\""},
                      UsageCase{"DmmUnknownFault", {"dmm", "--fault", "3=loose"}, 2, "fault \"3=loose\""},
                      UsageCase{"DmmUnknownOption", {"dmm", "--port", "5025"}, 2, "unexpected argument \"--port\""},
                      UsageCase{"DmmUnknownCard", {"dmm", "--card", "E900"}, 1, "no simulated card at E900"},
                      UsageCase{"DetuneWithoutBase", {"detune"}, 2, "detune needs the BASE"},
                      UsageCase{"DetuneBadSeed", {"detune", "E800", "--seed", "-5"}, 2, "--seed \"-5\""},
                      UsageCase{"DetuneExtraArgument", {"detune", "E800", "now"}, 2, "unexpected argument \"now\""},
                      UsageCase{"DetuneUnknownCard", {"detune", "E900"}, 1, "no simulated card at E900"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VeldrvSimTool, HelpNamesEveryCommand)
{
    EXPECT_EQ(run({"--help"}), 0);
    for (const char *command : {"list", "meter [--watch]", "dump BASE", "reset [BASE]", "detune BASE [--seed N]",
                                "dmm [OPTIONS]", "--listen ADDR:PORT", "--fault CH=KIND", "SIM:PROB n",
                                "VELDRV_SIM_CARDS", "VELDRV_SIM_DIR"})
        EXPECT_NE(out.str().find(command), std::string::npos) << command;
}

TEST_F(VeldrvSimTool, ListShowsEveryCard)
{
    setenv("VELDRV_SIM_CARDS", "48F0@E800:E400,48D0@1000:1100", 1);
    EXPECT_EQ(run({"list"}), 0);
    EXPECT_NE(out.str().find("   0  48F0    E800  E400         16\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("   1  48D0    1000  1100          2\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(state.path()), std::string::npos) << out.str();

    setenv("VELDRV_SIM_CARDS", "", 1);
    EXPECT_EQ(run({"list"}), 0);
    EXPECT_NE(out.str().find("No simulated cards"), std::string::npos) << out.str();
}

TEST_F(VeldrvSimTool, MeterShowsWhatTheCardOutputs)
{
    {
        SimBackend program({{0x48F0, 0xE800, 0xE400}}, state.path());
        program.write(0xE4F1, PortWidth::Byte, 6);             // channel 1: 4-20mA
        program.write(0xE802, PortWidth::Word, 61440 + 16 * (255 - program.read(0xE400 + 6 * 32 + 3, PortWidth::Byte)));
        program.write(0xE4F2, PortWidth::Byte, 9);             // channel 2: no range
        program.write(0xE804, PortWidth::Word, 1234);
    }
    setenv("VELDRV_SIM_CARDS", "48F0@E800:E400", 1);
    EXPECT_EQ(run({"meter"}), 0);
    const std::string text = out.str();
    EXPECT_NE(text.find("Card 0: 48F0 at E800, BAR 3 at E400, 16 channels"), std::string::npos) << text;
    EXPECT_NE(text.find("   0  0-5V         0    -0."), std::string::npos) << text;
    EXPECT_NE(text.find("   1  4-20mA   6"), std::string::npos) << text;
    // Full scale at the factory trim: 20 mA, give or take half a trim step.
    const double output = *SimBackend({{0x48F0, 0xE800, 0xE400}}, state.path()).cardAt(0xE800)->output(1);
    EXPECT_NEAR(output, 20, 8 * 16.0 / 59000);
    char fullScale[32];
    std::snprintf(fullScale, sizeof fullScale, " %9.4f mA ", output);
    EXPECT_NE(text.find(fullScale), std::string::npos) << text;
    EXPECT_NE(text.find("   2  range 9   1234  no output"), std::string::npos) << text;
}

TEST_F(VeldrvSimTool, DumpShowsTheBlockAtEitherBase)
{
    EXPECT_EQ(run({"dump", "e400"}), 0);
    const std::string byBar3 = out.str();
    EXPECT_EQ(run({"dump", "0xE800"}), 0);
    EXPECT_EQ(out.str(), byBar3);
    EXPECT_EQ(std::count(byBar3.begin(), byBar3.end(), '\n'), 17);
    EXPECT_NE(byBar3.find("E0: 56 45 4C 44 52 56 20 53  49 4D 20 43 41 52 44 20  |VELDRV SIM CARD |\n"),
              std::string::npos)
        << byBar3;
    EXPECT_NE(byBar3.find("F0: 00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|\n"),
              std::string::npos)
        << byBar3;
}

TEST_F(VeldrvSimTool, ResetRestoresOnlyTheNamedCard)
{
    {
        SimBackend program({{0x48F0, 0xE800, 0xE400}, {0x48E8, 0xD800, 0xD400}}, state.path());
        program.write(0xE4F0, PortWidth::Byte, 3);
        program.write(0xD4F0, PortWidth::Byte, 3);
        program.write(0xE800, PortWidth::Word, 0x4444);
    }
    EXPECT_EQ(run({"reset", "E400"}), 0);
    EXPECT_NE(out.str().find("Card 48F0 at E800"), std::string::npos) << out.str();
    SimBackend after({{0x48F0, 0xE800, 0xE400}, {0x48E8, 0xD800, 0xD400}}, state.path());
    EXPECT_EQ(after.read(0xE4F0, PortWidth::Byte), 0u);
    EXPECT_EQ(after.cardAt(0xE800)->outputWord(0), 0);
    EXPECT_EQ(after.read(0xD4F0, PortWidth::Byte), 3u);

    EXPECT_EQ(run({"reset"}), 0);
    EXPECT_EQ(after.read(0xD4F0, PortWidth::Byte), 0u);
}

TEST_F(VeldrvSimTool, DetuneMovesEveryTrimOfTheCardAndNothingElse)
{
    const CalibrationBlock factory = factoryBlock(0xE800);
    EXPECT_EQ(run({"detune", "E800", "--seed", "42"}), 0);
    EXPECT_NE(out.str().find("Card 48F0 at E800: trims of 7 ranges x 16 channels detuned (seed 42)."),
              std::string::npos)
        << out.str();
    SimBackend after({{0x48F0, 0xE800, 0xE400}, {0x48E8, 0xD800, 0xD400}}, state.path());
    const CalibrationBlock detuned = after.cardAt(0xE800)->calibrationBlock();
    for (int offset = 0; offset < calibrationBlockSize; ++offset) {
        const int off = std::abs(detuned[offset] - factory[offset]);
        if (offset < rangeCount * 32)
            EXPECT_TRUE(off >= detuneMinSteps && off <= detuneMaxSteps) << offset << ": " << off;
        else
            EXPECT_EQ(off, 0) << offset;
    }
    EXPECT_EQ(after.cardAt(0xD800)->calibrationBlock(), factoryBlock(0xD800));

    EXPECT_EQ(run({"reset", "E800"}), 0);
    EXPECT_EQ(run({"detune", "E800", "--seed", "42"}), 0);
    EXPECT_EQ(after.cardAt(0xE800)->calibrationBlock(), detuned);
}

TEST(Detune, StaysWithinTheTrimRangeAtItsEnds)
{
    for (const uint8_t value : {0, 1, 254, 255}) {
        CalibrationBlock block{};
        block.fill(value);
        for (uint64_t seed = 0; seed < 20; ++seed) {
            const CalibrationBlock detuned = detunedBlock(block, 2, seed);
            for (int offset : {minScaleTrimOffset(6, 1), fullScaleTrimOffset(0, 0)})
                EXPECT_GE(std::abs(detuned[offset] - value), detuneMinSteps) << int(value) << " seed " << seed;
            EXPECT_EQ(detuned[minScaleTrimOffset(0, 2)], value); // channel 2 is not on the card
        }
    }
}

TEST_F(VeldrvSimTool, DmmPrintsWhereItListensAndStopsWhenAsked)
{
    EXPECT_EQ(run({"dmm", "--listen", "127.0.0.1:0", "--seed", "9", "--fault", "2=open"}), 0);
    EXPECT_NE(out.str().find("Simulated meter on card E800 (16 channels, noise seed 9) listening on 127.0.0.1:"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("Simulated meter stopped."), std::string::npos) << out.str();
}

TEST_F(VeldrvSimTool, DmmSaysWhenItCannotListen)
{
    EXPECT_EQ(run({"dmm", "--listen", "192.0.2.1:5025"}), 1);
    EXPECT_NE(err.str().find("veldrv-sim: cannot listen on 192.0.2.1:5025: "), std::string::npos) << err.str();
}

TEST_F(VeldrvSimTool, WatchStopsWhenAsked)
{
    EXPECT_EQ(run({"meter", "--watch"}), 0);
    EXPECT_NE(out.str().find("Ctrl+C"), std::string::npos);
}

} // namespace
