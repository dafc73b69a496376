// calib-cli as a user meets it: exit status and the one line on standard error for a table of
// bad command lines, help for every command, and the commands that need no meter.
#include "Cli.h"
#include "History.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

class CliEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setenv("VELDRV_SIM_CARDS", "48F0@E800:E400,48D0@C800:C400", 1);
        setenv("VELDRV_SIM_DIR", dir.filePath(QStringLiteral("sim")).toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit().constData(), 1);
        setenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit().constData(), 1);
        setenv("VELDRV_LOCK_DIR", dir.path().toLocal8Bit().constData(), 1);
    }
    QTemporaryDir dir;
};

CliEnvironment *const environment =
    static_cast<CliEnvironment *>(::testing::AddGlobalTestEnvironment(new CliEnvironment));

std::string folder()
{
    return environment->dir.path().toStdString();
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome runCli(const std::vector<std::string> &args, const std::string &input = {})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    cli::Context context{in, out, err};
    const int status = cli::run(args, context);
    return {status, out.str(), err.str()};
}

CalImage cardBlock()
{
    const std::string image = folder() + "/block.bin";
    EXPECT_EQ(runCli({"save", "E800", image}).status, 0);
    CalImage block{};
    std::ifstream(image, std::ios::binary).read(reinterpret_cast<char *>(block.data()), block.size());
    return block;
}

struct BadCase {
    std::vector<std::string> args;
    int status;
    const char *says; // in the line on standard error
    friend void PrintTo(const BadCase &c, std::ostream *os)
    {
        for (const std::string &arg : c.args)
            *os << arg << ' ';
    }
};

class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLine, FailsWithOneLineNamingWhatFailed)
{
    const BadCase &c = GetParam();
    const CalImage before = cardBlock();
    const Outcome outcome = runCli(c.args);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    // The manual meter's prompts come first, each on a line of its own; then the one line.
    std::istringstream lines(outcome.err);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);)
        said.push_back(line);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back().rfind("calib-cli", 0), 0u) << outcome.err;
    EXPECT_NE(said.back().find(c.says), std::string::npos) << outcome.err;
    for (size_t i = 0; i + 1 < said.size(); ++i)
        EXPECT_EQ(said[i].rfind("Put the probe", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.err.back(), '\n');
    EXPECT_EQ(cardBlock(), before);
}

const std::string Auto = "auto";
INSTANTIATE_TEST_SUITE_P(
    Arguments, BadCommandLine,
    ::testing::Values(
        BadCase{{}, 2, "missing command"}, BadCase{{"frob"}, 2, "unknown command frob"},
        BadCase{{"list", "x"}, 2, "unexpected argument x"}, BadCase{{"list", "--all"}, 2, "unknown option --all"},
        BadCase{{"ranges"}, 2, "missing BASE"}, BadCase{{"ranges", "E8G0"}, 2, "E8G0 is not a hexadecimal base"},
        BadCase{{"ranges", "12345"}, 2, "12345 is not a hexadecimal base"},
        BadCase{{"ranges", "E000"}, 1, "no card at E000"}, BadCase{{"ranges", "0xe400", "9V"}, 2, "unknown range 9V"},
        BadCase{{"ranges", "E800", "16=0-5V"}, 2, "no channel 16 on this card (channels 0 to 15)"},
        BadCase{{"ranges", "C800", "0=1", "2=1"}, 2, "no channel 2 on this card (channels 0 to 1)"},
        BadCase{{"ranges", "E800", "0=1", "+/-5V"}, 2, "expected CH=RANGE, not +/-5V"},
        BadCase{{"save", "E800"}, 2, "missing FILE"}, BadCase{{"save"}, 2, "missing BASE and FILE"},
        BadCase{{"save", "E800", "/nonexistent/folder/x.bin"}, 1, "Cannot create file /nonexistent/folder/x.bin"},
        BadCase{{"load", "E800", "/nonexistent/x.bin"}, 1, "Cannot open file /nonexistent/x.bin"},
        BadCase{{"load", "D000", "/nonexistent/x.bin"}, 1, "no card at D000"},
        BadCase{{Auto, "E800", "--range", "+/-10V"}, 2, "missing --meter"},
        BadCase{{Auto, "E800", "--meter", "manual"}, 2, "missing --range"},
        BadCase{{Auto, "--meter", "manual", "--range", "5"}, 2, "missing BASE"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "11V"}, 2, "unknown range 11V"},
        BadCase{{Auto, "E800", "--meter", "GPIB0::22::INSTR", "--range", "5"}, 2, "GPIB0::22::INSTR"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--channels", "3-1"}, 2, "bad channel list 3-1"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--channels", "0-16"}, 2, "no channel 16"},
        BadCase{{Auto, "C800", "--meter", "manual", "--range", "5", "--channels", "1,2"}, 2, "no channel 2"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--channels", "a"}, 2, "bad channel list a"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--nplc", "0"}, 2, "--nplc 0 is not"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--nplc", "fast"}, 2, "--nplc fast is not"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--baud", "x"}, 2, "--baud x is not"},
        BadCase{{Auto, "E800", "--meter", "manual", "--rnage", "5"}, 2, "unknown option --rnage"},
        BadCase{{Auto, "E800", "--range", "5", "--meter"}, 2, "--meter needs a value"},
        BadCase{{Auto, "E800", "--meter", "manual", "--meter", "manual", "--range", "5"}, 2, "--meter given twice"},
        BadCase{{Auto, "E000", "--meter", "manual", "--range", "5"}, 1, "no card at E000"},
        // Nothing listens on port 1 of this machine.
        BadCase{{Auto, "E800", "--meter", "TCPIP::127.0.0.1::1::SOCKET", "--range", "5"}, 1, "127.0.0.1"},
        // The manual meter with nothing typed: the run stops and the block goes back.
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "0-5V", "--scanner"}, 1, "put back as found"},
        BadCase{{"verify", "E800", "--meter", "manual", "--range", "4-20mA"}, 1, "no reading typed"}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(Help, EveryCommandExplainsItself)
{
    const Outcome program = runCli({"--help"});
    EXPECT_EQ(program.status, 0);
    for (const std::string command : {"list", "ranges", "save", "load", "auto", "verify", "meters"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(program.out.find("  " + command + " "), std::string::npos);
        const Outcome help = runCli({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: calib-cli " + command, 0), 0u) << help.out;
        EXPECT_TRUE(help.err.empty());
    }
}

TEST(ListCommand, ShowsTheCardsAsTheCalibrationWindowDoes)
{
    const Outcome outcome = runCli({"list"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "BASE: E800:E400:16  Vantor-16\nBASE: C800:C400:2  Vantor-2\n");
}

TEST(RangesCommand, SetsOneOrAllChannelsByNameOrIndex)
{
    ASSERT_EQ(runCli({"ranges", "C800", "+/-10V"}).status, 0);
    const Outcome some = runCli({"ranges", "C400", "1=4-20MA"});
    EXPECT_EQ(some.status, 0) << some.err;
    EXPECT_EQ(some.out, "channel 0: +/-10V (5)\nchannel 1: 4-20mA (6)\n");
    ASSERT_EQ(runCli({"ranges", "C800", "0"}).status, 0);
    EXPECT_EQ(runCli({"ranges", "c800"}).out, "channel 0: 0-5V (0)\nchannel 1: 0-5V (0)\n");
}

TEST(ImageCommands, SaveAndLoadRoundTripAndTheLoadIsUndoable)
{
    const std::string image = folder() + "/saved.bin";
    const CalImage original = cardBlock();
    ASSERT_EQ(runCli({"save", "E800", image}).status, 0);
    // Another block on the card, then the saved one loaded back.
    ASSERT_EQ(runCli({"ranges", "E800", "4-20mA"}).status, 0);
    const CalImage changed = cardBlock();
    const Outcome load = runCli({"load", "E400", image});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(cardBlock(), original);
    // The block the load replaced is the newest history entry of the card.
    const std::vector<autocal::HistoryEntry> entries = autocal::listEntries({0x48F0, 0xE800});
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().kind, autocal::EntryKind::Load);
    EXPECT_EQ(autocal::readAsFound(entries.front()), changed);
    EXPECT_EQ(autocal::readAsLeft(entries.front()), original);

    // A short file is refused and writes nothing.
    std::ofstream(folder() + "/short.bin", std::ios::binary) << std::string(255, 'x');
    const Outcome refused = runCli({"load", "E800", folder() + "/short.bin"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("holds 255 bytes"), std::string::npos) << refused.err;
    EXPECT_EQ(cardBlock(), original);
}

} // namespace
