// calib-cli as a user meets it: exit status and the one line on standard error for a table of
// bad command lines, help for every command, and the commands that need no meter.
#include "Cli.h"
#include "History.h"
#include "LoginName.h"
#include "Record.h"
#include "ScriptedServer.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace {

// Google Test runs this once, ahead of every test in the program, so all tests share one set of
// simulated cards, one history and one configuration. What a test writes is still there for the
// tests after it. That is why the tests below set the ranges they need first, and compare history
// counts before and after instead of expecting fixed totals.
class CliEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A fatal failure here makes Google Test skip all the tests. Without a valid folder the
        // paths below would point somewhere other than the temporary directory, and the tests
        // would write there.
        ASSERT_TRUE(dir.isValid());
        // Two cards, each with a device number and two bases. The tests name a card by either
        // base: E400 reaches the same card as E800, and C400 the same one as C800. No card sits at
        // E000 or D000, which the "no card at" cases rely on, so a card added here must keep clear
        // of those two.
        setenv("VELDRV_SIM_CARDS", "48F0@E800:E400,48D0@C800:C400", 1);
        setenv("VELDRV_SIM_DIR", dir.filePath(QStringLiteral("sim")).toLocal8Bit().constData(), 1);
        // The temporary byte array lives only until the end of the statement, which is long enough
        // because setenv copies the text.
        setenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit().constData(), 1);
        setenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit().constData(), 1);
        setenv("VELDRV_LOCK_DIR", dir.path().toLocal8Bit().constData(), 1);
    }
    // Made with the environment object and removed from disk when Google Test deletes that object
    // after the run, so the files the tests leave there need no clean-up of their own.
    QTemporaryDir dir;
};

// Registration happens while static objects are initialised, before the tests start. Google Test
// takes ownership, so this pointer must not be deleted; it is kept only so that folder() can reach
// the directory. The cast is needed because the call returns the base class pointer.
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

// The tests fill this by position, as in {false, true} or {false, false, Installed}. Swapping the
// two flags, or putting a field before them, would still compile in places and quietly change what
// those tests check.
struct Terminal {
    bool interactive = false;          // a person answers on standard input
    bool progress = false;             // standard output is a terminal: progress is shown
    std::string program = "calib-cli"; // as invoked
};

// Runs the command inside the test process with string streams in place of the terminal, so
// environment variables set by a test take effect at once and both outputs can be compared byte
// for byte. With the default empty input, the first attempt to read an answer or a reading meets
// end of file, which many cases use to stop a run early.
Outcome runCli(const std::vector<std::string> &args, const std::string &input = {}, const Terminal &terminal = {})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    cli::Context context{in, out, err, terminal.progress};
    context.interactive = terminal.interactive;
    context.program = terminal.program;
    const int status = cli::run(args, context);
    return {status, out.str(), err.str()};
}

// Splits at line feeds and drops them. A closing line feed adds no empty line, so "a\nb\n" gives
// two lines and an empty text gives none; the tests that expect exactly one line on standard error
// count on this.
std::vector<std::string> linesOf(const std::string &text)
{
    std::istringstream stream(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Reads the E800 card through the save command, so a comparison of two calls shows whether the
// card's block changed between them. Each call overwrites the same file. The function returns a
// value, which rules out ASSERT macros: a failed save is recorded as a failure, but the caller
// carries on with whatever was read, zeros where nothing was.
CalImage cardBlock()
{
    const std::string image = folder() + "/block.bin";
    EXPECT_EQ(runCli({"save", "E800", image}).status, 0);
    CalImage block{};
    std::ifstream(image, std::ios::binary).read(reinterpret_cast<char *>(block.data()), block.size());
    return block;
}

// One row of the table. Status 2 stands for a command line that is wrong in itself, such as an
// unknown option, a missing argument or a channel the card lacks. Status 1 stands for a
// well-formed command that could not be carried out, such as no card at the base, a file that does
// not open or a meter that does not answer.
struct BadCase {
    std::vector<std::string> args;
    int status;
    const char *says; // in the line on standard error
    // Google Test finds this by argument-dependent lookup and uses it to show the command line of
    // a failing case; without it the row would be printed as raw bytes.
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
    // Taken before the command runs, for the comparison at the end: a refused or abandoned command
    // must leave the E800 block as it was, including the auto runs that begin and are then
    // stopped.
    const CalImage before = cardBlock();
    const Outcome outcome = runCli(c.args);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    // The manual meter's prompts come first, each on a line of its own; then the one line.
    std::istringstream lines(outcome.err);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);)
        said.push_back(line);
    // Fatal on purpose: back() on an empty vector, used in the next checks, is undefined
    // behaviour.
    ASSERT_FALSE(said.empty());
    // rfind with position 0 can only match at the very start, so 0 means "begins with" and
    // anything else means it does not. The same idiom is used throughout these tests.
    EXPECT_EQ(said.back().rfind("calib-cli", 0), 0u) << outcome.err;
    EXPECT_NE(said.back().find(c.says), std::string::npos) << outcome.err;
    // Looks at all lines but the last. Written as i + 1 < size() because size() - 1 would wrap
    // around for an empty list.
    for (size_t i = 0; i + 1 < said.size(); ++i)
        EXPECT_EQ(said[i].rfind("Put the probe", 0), 0u) << outcome.err;
    // Some text is certain to be there, since at least one line was found above. The check makes
    // sure the message ends its line, which splitting into lines would hide.
    EXPECT_EQ(outcome.err.back(), '\n');
    EXPECT_EQ(cardBlock(), before);
}

const std::string Auto = "auto";
// Cases are named by their index, as test names allow neither blanks nor punctuation; a row put in
// the middle renumbers those after it. Some rows pin an order or a boundary. 0xe400 passes as a
// base, so the complaint is about 9V. For D000 the missing card is reported, not the missing file.
// Range 5 is +/-10V with a span of 20 V, so a limit of 20.5 is refused outright. On 0-5V, 1 % of
// the span is 50 mV, so a bare 4.883 is questioned and needs its unit.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BadCommandLine,
    ::testing::Values(
        BadCase{{}, 2, "missing command"}, BadCase{{"frob"}, 2, "unknown command 'frob'; see 'calib-cli --help'"},
        BadCase{{"atuo"}, 2, "unknown command 'atuo'; did you mean 'auto'?"},
        BadCase{{"histroy", "E800"}, 2, "unknown command 'histroy'; did you mean 'history'?"},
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
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--points", "1"}, 2,
                "--points 1 is not a number of points from 2 to 11; see"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--points", "12"}, 2, "--points 12 is not"},
        BadCase{{"verify", "E800", "--meter", "manual", "--range", "5", "--points", "x"}, 2, "--points x is not"},
        BadCase{{"verify", "E800", "--meter", "manual", "--range", "5", "--points", "05.0"}, 2, "--points 05.0 is not"},
        BadCase{{"verify", "E800", "--meter", "manual", "--range", "5", "--points"}, 2, "--points needs a value"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--baud", "x"}, 2, "--baud x is not"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--baud", "14400"}, 2,
                "--baud 14400 is not a standard serial speed"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--baud", "0"}, 2, "--baud 0 is not"},
        BadCase{{Auto, "E800", "--meter", "TCPIP::10.0.0.5::hislip0::INSTR", "--range", "5"}, 2,
                "HiSLIP is not supported"},
        // Blanks around a resource, as pasted: the meter is the one named inside them.
        BadCase{{Auto, "E800", "--meter", " manual\t", "--range", "0-5V", "--scanner"}, 1, "put back as found"},
        BadCase{{Auto, "E800", "--meter", " TCPIP::127.0.0.1::1::SOCKET ", "--range", "5"}, 1,
                "meter at TCPIP::127.0.0.1::1::SOCKET:"},
        BadCase{{Auto, "E800", "--meter", "manual", "--rnage", "5"}, 2, "unknown option --rnage (did you mean --range?); see"},
        BadCase{{Auto, "E800", "--range", "5", "--meter"}, 2, "--meter needs a value"},
        BadCase{{Auto, "E800", "--meter", "--range", "+/-10V"}, 2, "--meter needs a value; see"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--operator", "-Ann"}, 2,
                "--operator needs a value (one that begins with '-' is written --operator=-Ann)"},
        BadCase{{Auto, "E800", "--meter", "TCPIP::127.0.0.1:41310::SOCKET", "--range", "5"}, 2,
                "the form is TCPIP::HOST::PORT::SOCKET: TCPIP::127.0.0.1::41310::SOCKET"},
        // The range as a certificate writes it.
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "\u00b110V", "--limit", "0"}, 2,
                "the span of +/-10V (20.0000 V)"},
        BadCase{{Auto, "E800", "--meter", "manual", "--meter", "manual", "--range", "5"}, 2, "--meter given twice"},
        BadCase{{Auto, "E000", "--meter", "manual", "--range", "5"}, 1, "no card at E000"},
        // Nothing listens on port 1 of this machine.
        BadCase{{Auto, "E800", "--meter", "TCPIP::127.0.0.1::1::SOCKET", "--range", "5"}, 1, "127.0.0.1"},
        // The manual meter with nothing typed: the run stops and the block goes back.
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "0-5V", "--scanner"}, 1, "put back as found"},
        BadCase{{"verify", "E800", "--meter", "manual", "--range", "4-20mA", "--limit", "0.1"}, 1, "no reading typed"},
        // Typed readings come from no registered meter: its default accuracy on 20 mA (+/-12 uA)
        // leaves no room under one trim step (3.9 uA).
        BadCase{{"verify", "E800", "--meter", "manual", "--range", "4-20mA"},
                1,
                "the reference meter is not accurate enough for this limit"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "5", "--limit", "0"}, 2,
                "--limit: the limit 0 is not above 0 and up to the span of +/-10V (20.0000 V)"},
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "4-20mA", "--limit", "16mV"}, 2,
                "--limit: the limit 16mV is not a number with a unit of current (A, mA, uA)"},
        // 4.883 mV meant, 4.883 V typed: it would let almost any card pass.
        BadCase{{Auto, "E800", "--meter", "manual", "--range", "0-5V", "--limit", "4.883"}, 2,
                "--limit: the limit 4.883 is 4.8830 V, more than 1 % of the span of 0-5V; if that is meant, write it "
                "with its unit (4.883V), else add the unit meant (e.g. 4.883mV)"},
        BadCase{{"verify", "E800", "--meter", "manual", "--range", "5", "--limit", "20.5"}, 2,
                "--limit: the limit 20.5 is not"}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

// Sixteen characters, the last nine of which are the default name calib-cli. The help test below
// uses these lengths, so a change here has to be carried over there.
const std::string Installed = "kordel-calib-cli";

class Help : public ::testing::TestWithParam<std::vector<std::string>> {};

// Installed, the program is kordel-calib-cli: every help text says so and still fits 80 columns.
TEST_P(Help, NamesTheProgramAsInvokedAndFits80Columns)
{
    const std::vector<std::string> &args = GetParam();
    const Outcome help = runCli(args, {}, {false, false, Installed});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.err.empty()) << help.err;
    // With --help alone the usage line shows the placeholder COMMAND; with a command in front,
    // that command's own name must follow the program name.
    const std::string command = args.size() > 1 ? args[0] : "COMMAND";
    EXPECT_EQ(help.out.rfind("Usage: " + Installed + " " + command, 0), 0u) << help.out;
    for (const std::string &line : linesOf(help.out)) {
        // Counts bytes, not columns, so a character outside ASCII in a help text uses up more than
        // one of the 80.
        EXPECT_LE(line.size(), 80u) << line;
        // Finds a short name that was not replaced by the invoked one. "kordel-" is 7 characters,
        // so a correct mention starts 7 before the match and is 16 long. The test name >= 7 comes
        // first because name - 7 would otherwise wrap around and compare() would throw. Only the
        // first mention in each line is checked.
        const size_t name = line.find("calib-cli");
        EXPECT_TRUE(name == std::string::npos || (name >= 7 && line.compare(name - 7, 16, Installed) == 0)) << line;
    }
    if (args.size() > 1) {
        // The line feed and two blanks tie the match to the start of an entry in the command list,
        // and the blank after the name keeps a command from being found as the beginning of a
        // longer one.
        const Outcome program = runCli({"--help"});
        EXPECT_TRUE(contains(program.out, "\n  " + command + " ")) << command << " is missing in the command list";
    }
}

// Each command gives its test its name, so a command may stand here only once and its name must be
// valid in a test name. The test checks that a command in this table is in the program's list, not
// the reverse: a new command has to be added here by hand.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, Help,
    ::testing::Values(std::vector<std::string>{"--help"}, std::vector<std::string>{"list", "--help"},
                      std::vector<std::string>{"ranges", "--help"}, std::vector<std::string>{"save", "-h"},
                      std::vector<std::string>{"load", "--help"}, std::vector<std::string>{"auto", "--help"},
                      std::vector<std::string>{"verify", "--help"}, std::vector<std::string>{"meters", "--help"},
                      std::vector<std::string>{"history", "--help"}, std::vector<std::string>{"restore", "--help"},
                      std::vector<std::string>{"report", "--help"}, std::vector<std::string>{"standards", "--help"},
                      std::vector<std::string>{"lab", "--help"}, std::vector<std::string>{"tag", "--help"},
                      std::vector<std::string>{"interval", "--help"}, std::vector<std::string>{"due", "--help"},
                      std::vector<std::string>{"drift", "--help"}, std::vector<std::string>{"audit", "--help"},
                      std::vector<std::string>{"export", "--help"}, std::vector<std::string>{"signatory", "--help"},
                      std::vector<std::string>{"approve", "--help"}, std::vector<std::string>{"reject", "--help"},
                      std::vector<std::string>{"check", "--help"},
                      std::vector<std::string>{"station", "--help"}),
    [](const auto &info) { return info.param.size() > 1 ? info.param[0] : std::string("program"); });

// The expected text is the whole of standard error, closing line feed included, not a part of it
// as in BadCase.
struct NamedCase {
    std::vector<std::string> args;
    const char *line; // the one line on standard error
};

class ProgramName : public ::testing::TestWithParam<NamedCase> {};

TEST_P(ProgramName, StandsInEveryMessage)
{
    const Outcome outcome = runCli(GetParam().args, {}, {false, false, Installed});
    EXPECT_EQ(outcome.err, GetParam().line);
}

// Mistakes in the command line end with a pointer to the help: the program's own when the command
// is missing or unknown, else that of the command. A card that is not there gets no such pointer,
// because the help would not answer it. The name must be right in both places of a message, at the
// start and inside the quoted hint.
INSTANTIATE_TEST_SUITE_P(
    Messages, ProgramName,
    ::testing::Values(
        NamedCase{{}, "kordel-calib-cli: missing command; see 'kordel-calib-cli --help'\n"},
        NamedCase{{"frob"}, "kordel-calib-cli: unknown command 'frob'; see 'kordel-calib-cli --help'\n"},
        NamedCase{{"list", "x"}, "kordel-calib-cli list: unexpected argument x; see 'kordel-calib-cli list --help'\n"},
        NamedCase{{"ranges", "E000"}, "kordel-calib-cli ranges: no card at E000\n"},
        NamedCase{{"history", "E000"}, "kordel-calib-cli history: no card at E000\n"},
        NamedCase{{"restore"}, "kordel-calib-cli restore: missing BASE and FILE, FOLDER or --last; see "
                               "'kordel-calib-cli restore --help'\n"},
        NamedCase{{"report"}, "kordel-calib-cli report: missing RECORD; see 'kordel-calib-cli report --help'\n"}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(ProgramName, IsTheFileNameOfArgv0)
{
    EXPECT_EQ(cli::programName("/usr/bin/kordel-calib-cli"), "kordel-calib-cli");
    EXPECT_EQ(cli::programName("build/bin/calib-cli"), "calib-cli");
    EXPECT_EQ(cli::programName("calib-cli"), "calib-cli");
    // The name falls back to calib-cli when argv[0] is empty or null; a program can be started
    // with no arguments at all, and argv[0] is then a null pointer.
    EXPECT_EQ(cli::programName(""), "calib-cli");
    EXPECT_EQ(cli::programName(nullptr), "calib-cli");
}

TEST(ProgramName, AndVersionAreWhatVersionPrints)
{
    const Outcome version = runCli({"--version"}, {}, {false, false, Installed});
    EXPECT_EQ(version.status, 0);
    // regex_match must cover the whole output, so the name, exactly three numbers and one line
    // feed are all that may be printed.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("kordel-calib-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    EXPECT_EQ(version.err, "");
}

TEST(ListCommand, ShowsTheCardsAsTheCalibrationWindowDoes)
{
    const Outcome outcome = runCli({"list"});
    EXPECT_EQ(outcome.status, 0);
    // Compares the complete output: the cards come in the order of VELDRV_SIM_CARDS, with both
    // bases and the channel count. The expected text says "never calibrated", so this test needs
    // to run while neither card has a calibration on record.
    EXPECT_EQ(outcome.out, "BASE: E800:E400:16  Vantor-16  due now (never calibrated)\n"
                           "BASE: C800:C400:2  Vantor-2  due now (never calibrated)\n");
}

TEST(RangesCommand, SetsOneOrAllChannelsByNameOrIndex)
{
    // The escape takes exactly four hexadecimal digits, so the text is the plus-minus sign
    // followed by 10V. With no channel named, the range goes to every channel of the card, which
    // gives the next command a known start.
    ASSERT_EQ(runCli({"ranges", "C800", "\u00b110V"}).status, 0);
    // Uses the card's second base and a range name in other case. Only channel 1 may change:
    // channel 0 must still show the +/-10V set just before.
    const Outcome some = runCli({"ranges", "C400", "1=4-20MA"});
    EXPECT_EQ(some.status, 0) << some.err;
    EXPECT_EQ(some.out, "channel 0: +/-10V (5)\nchannel 1: 4-20mA (6)\n");
    // A bare 0 is the index of 0-5V, not a channel number; a channel is only meant in the form
    // CH=RANGE.
    ASSERT_EQ(runCli({"ranges", "C800", "0"}).status, 0);
    // Without a range argument the command only reports, so this reads back what the line before
    // wrote, here with the base in lower case.
    EXPECT_EQ(runCli({"ranges", "c800"}).out, "channel 0: 0-5V (0)\nchannel 1: 0-5V (0)\n");
}

// Every row a station writes carries its name: a name that is not text, holds what a terminal
// obeys or is longer than a listing shows runs no command and writes nothing, the line never
// repeating it.
TEST(StationName, ThatCannotBeShownWholeRunsNothing)
{
    const std::string image = folder() + "/station-name.bin";
    // The file has 256 bytes because a shorter one is refused for its size, as the 255-byte file
    // in the save and load test shows. The temporary stream closes at the end of the statement, so
    // the data is on disk before load opens it.
    std::ofstream(image, std::ios::binary) << std::string(256, '\x33');
    const std::string store = folder() + "/station-name.sqlite";
    // A path where no file exists yet; the last check of the test looks whether one was made.
    setenv("KORDEL_RECORDS", store.c_str(), 1);
    // Must come before KORDEL_STATION is set: cardBlock() runs the save command, which a bad
    // station name would stop as well.
    const CalImage before = cardBlock();
    const size_t events = autocal::listEntries({0x48F0, 0xE800}).size();
    // One name for each rule. The byte 0xff cannot occur in UTF-8. The second name holds an escape
    // sequence that sets a terminal's window title, and the third is one character over the limit
    // of 64.
    const struct {
        std::string name;
        const char *says;
    } cases[] = {
        {"bench-\xff", "KORDEL_STATION is not UTF-8 text"},
        {"bench\x1b]0;owned\x07", "KORDEL_STATION holds a control character"},
        {std::string(65, 'b'), "KORDEL_STATION is longer than 64 characters"},
    };
    for (const auto &c : cases) {
        setenv("KORDEL_STATION", c.name.c_str(), 1);
        // With --yes there is no question to answer, so nothing but the station's name can be what
        // holds the load back before it writes.
        const Outcome outcome = runCli({"load", "E800", image, "--yes"});
        EXPECT_EQ(outcome.status, 2) << c.says;
        // The line starts with the program name alone, without "load", since the name is checked
        // for the program as a whole and not by one command.
        EXPECT_EQ(outcome.err.rfind("calib-cli: " + std::string(c.says), 0), 0u) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, "; a station's name is printable UTF-8 text of at most 64 characters\n"))
            << outcome.err;
        EXPECT_EQ(linesOf(outcome.err).size(), 1u) << outcome.err;
    }
    // Removed before the comparison below, because cardBlock() could not save the block while the
    // bad name was set, and so that the later tests run without it.
    unsetenv("KORDEL_STATION");
    unsetenv("KORDEL_RECORDS");
    EXPECT_EQ(cardBlock(), before);
    EXPECT_EQ(autocal::listEntries({0x48F0, 0xE800}).size(), events);
    EXPECT_FALSE(std::filesystem::exists(store));
}

TEST(ImageCommands, SaveAndLoadRoundTripAndTheLoadIsUndoable)
{
    const std::string image = folder() + "/saved.bin";
    const CalImage original = cardBlock();
    ASSERT_EQ(runCli({"save", "E800", image}).status, 0);
    // Another block on the card, then the saved one loaded back.
    ASSERT_EQ(runCli({"ranges", "E800", "4-20mA"}).status, 0);
    const CalImage changed = cardBlock();
    // Saved by the first base and loaded by the second: both name the same card, so the block read
    // back at E800 must be the original.
    const Outcome load = runCli({"load", "E400", image, "--yes"});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(cardBlock(), original);
    // The block the load replaced is the newest history entry of the card.
    const std::vector<autocal::HistoryEntry> entries = autocal::listEntries({0x48F0, 0xE800});
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().kind, autocal::EntryKind::Load);
    // The two blocks of the entry make the load undoable: as found is what the card held before
    // the load, as left is what the load wrote.
    EXPECT_EQ(autocal::readAsFound(entries.front()), changed);
    EXPECT_EQ(autocal::readAsLeft(entries.front()), original);

    // A short file is refused and writes nothing.
    std::ofstream(folder() + "/short.bin", std::ios::binary) << std::string(255, 'x');
    // One byte short of a block. The --yes rules out the confirmation as the reason for stopping,
    // and the card must still hold the original afterwards.
    const Outcome refused = runCli({"load", "E800", folder() + "/short.bin", "--yes"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("holds 255 bytes"), std::string::npos) << refused.err;
    EXPECT_EQ(cardBlock(), original);
}

TEST(LoadCommand, ShowsTheChangesAndAsksAsRestoreDoes)
{
    const std::string image = folder() + "/asked.bin";
    // The steps below leave exactly one difference between file and card: both channels are saved
    // at 0-5V, then channel 1 alone goes to +/-10V. The expected "1 change" and its single line
    // depend on that.
    ASSERT_EQ(runCli({"ranges", "C800", "0-5V"}).status, 0);
    ASSERT_EQ(runCli({"save", "C800", image}).status, 0);
    ASSERT_EQ(runCli({"ranges", "C800", "1=+/-10V"}).status, 0);
    // Saves the C800 card afresh at each call and returns the file's bytes as a string; the empty
    // braces stand for the end-of-stream iterator.
    const auto cardC800 = [] {
        const std::string copy = folder() + "/c800.bin";
        EXPECT_EQ(runCli({"save", "C800", copy}).status, 0);
        std::ifstream file(copy, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string changed = cardC800();
    const size_t events = autocal::listEntries({0x48D0, 0xC800}).size();
    struct Case {
        std::vector<std::string> extra;
        std::string typed;
        bool interactive;
        int status;
        const char *says;
    };
    // Three ways of not confirming. A typed n and end of input at a terminal both end with status
    // 1. Without a terminal a y on standard input does not count, and the status is 2, because the
    // command line lacked --yes.
    for (const Case &c : {Case{{}, "n\n", true, 1, "Nothing written."}, Case{{}, "", true, 1, "Nothing written."},
                          Case{{}, "y\n", false, 2, "no terminal to confirm on; nothing written (add --yes to load"}}) {
        SCOPED_TRACE(c.typed);
        const Outcome outcome = runCli({"load", "C800", image}, c.typed, {c.interactive});
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_TRUE(contains(outcome.out, "1 change (now -> loaded):\n  channel 1, range register: +/-10V -> 0-5V\n"))
            << outcome.out;
        // Searched in both outputs joined, so the case need not say which stream carries its
        // message.
        EXPECT_TRUE(contains(outcome.out + outcome.err, c.says)) << outcome.out << outcome.err;
        EXPECT_EQ(cardC800(), changed);
        EXPECT_EQ(autocal::listEntries({0x48D0, 0xC800}).size(), events) << "no event without a write";
    }
    const Outcome yes = runCli({"load", "C800", image}, "y\n", {true});
    EXPECT_EQ(yes.status, 0) << yes.err;
    // Input from a string stream is not echoed, so the answer and its line feed do not show and
    // "Loaded;" follows the prompt on the same line.
    EXPECT_TRUE(contains(yes.out, "Write these changes to the card? [y/N] Loaded;")) << yes.out;
    EXPECT_NE(cardC800(), changed);
    EXPECT_EQ(autocal::listEntries({0x48D0, 0xC800}).size(), events + 1);

    // Neither --yes nor a terminal this time, and still status 0: with no difference between card
    // and file there is nothing to confirm. The event count below shows that no history entry is
    // made either.
    const Outcome again = runCli({"load", "C800", image});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(contains(again.out, "The card holds this block already; nothing to write.")) << again.out;
    EXPECT_EQ(autocal::listEntries({0x48D0, 0xC800}).size(), events + 1);
}

// Used for options of a verify run. A null refusal means the value must be accepted.
struct OptionCase {
    std::vector<std::string> option;
    const char *refusal; // in the line on standard error; nullptr: taken (the run then stops
                         // for want of typed readings)
    friend void PrintTo(const OptionCase &c, std::ostream *os)
    {
        for (const std::string &word : c.option)
            *os << word << ' ';
    }
};

class RunOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(RunOption, IsTakenOrRefusedBeforeTheCardIsTouched)
{
    const OptionCase &c = GetParam();
    // The arguments are complete, and no reading is typed. An accepted option therefore lets the
    // run get as far as its first reading, where it ends with status 1, while a refused one ends
    // with status 2 before that. The status alone tells the two apart.
    std::vector<std::string> args{"verify", "C800", "--meter", "manual", "--range", "0-5V"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    const Outcome outcome = runCli(args);
    if (!c.refusal) {
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, "no reading typed")) << outcome.err;
        // Stopped at its first reading, the run decided no channel.
        EXPECT_TRUE(contains(outcome.out, "\nNOT RUN: no reading typed")) << outcome.out;
        return;
    }
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_EQ(linesOf(outcome.err).size(), 1u) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, c.refusal)) << outcome.err;
    // Some refused names hold an escape character; printed back, it would be obeyed by the user's
    // terminal.
    EXPECT_FALSE(contains(outcome.err, "\x1b")) << "a refused name is not echoed";
}

const char *const NotNplc = "is not a number of power-line cycles from 0.001 to 100";
INSTANTIATE_TEST_SUITE_P(
    NplcAndOperator, RunOption,
    ::testing::Values(OptionCase{{"--nplc", "10"}, nullptr}, OptionCase{{"--nplc", "0.2"}, nullptr},
                      OptionCase{{"--nplc", ".5"}, nullptr}, OptionCase{{"--nplc=0.001"}, nullptr},
                      OptionCase{{"--nplc", "100"}, nullptr}, OptionCase{{"--nplc", "100.5"}, NotNplc},
                      OptionCase{{"--points", "2"}, nullptr}, OptionCase{{"--points=11"}, nullptr},
                      OptionCase{{"--nplc", "0.0009"}, NotNplc}, OptionCase{{"--nplc", "1e1"}, NotNplc},
                      OptionCase{{"--nplc", "0x10"}, NotNplc}, OptionCase{{"--nplc", "-1"}, NotNplc},
                      OptionCase{{"--nplc", "+1"}, NotNplc}, OptionCase{{"--nplc", "1,5"}, NotNplc},
                      OptionCase{{"--nplc", " 1"}, NotNplc}, OptionCase{{"--nplc", "1.2.3"}, NotNplc},
                      OptionCase{{"--nplc", "."}, NotNplc}, OptionCase{{"--nplc", "inf"}, NotNplc},
                      OptionCase{{"--operator", "Zo\u00eb M\u00fcller"}, nullptr},
                      OptionCase{{"--operator", std::string(64, 'x')}, nullptr},
                      OptionCase{{"--operator", std::string(65, 'x')}, "--operator: the name is longer than 64"},
                      OptionCase{{"--operator", "\x1b[2JAda"}, "--operator: the name holds a control character"},
                      OptionCase{{"--operator", "Ada\tMeyer"}, "--operator: the name holds a control character"},
                      OptionCase{{"--operator", "Ada\nMeyer"}, "--operator: the name holds a control character"},
                      OptionCase{{"--operator", "Ada\u0085"}, "--operator: the name holds a control character"},
                      OptionCase{{"--operator", "Zo\xeb"}, "--operator: the name is not UTF-8 text"},
                      OptionCase{{"--operator", "\xc0\xae"}, "--operator: the name is not UTF-8 text"},
                      OptionCase{{"--operator", "\xed\xa0\x80"}, "--operator: the name is not UTF-8 text"},
                      OptionCase{{"--operator", "Ada\xe2\x82"}, "--operator: the name is not UTF-8 text"},
                      OptionCase{{"--operator", "\xf0\x9f\x94\xa7 Ada"}, nullptr},
                      OptionCase{{"--operator", "   "}, "--operator: the name is blank"}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

const char *const NotTemperature = "is not a temperature from -20 to 60 (degrees Celsius)";
const char *const NotHumidity = "is not a relative humidity from 0 to 100 (percent)";
// Unlike --nplc, these values may have a decimal comma, as 23,5. A negative number is taken as the
// value even though it begins with a dash, so -21 and -1 are refused for their range and not as a
// missing value. Both ends of each range are allowed: -20 and 60, 0 and 100. The cases are
// numbered from 0 again, which does not clash because the instantiation's name is part of the
// test's name.
INSTANTIATE_TEST_SUITE_P(
    RecordOptions, RunOption,
    ::testing::Values(OptionCase{{"--temperature", "23.5"}, nullptr}, OptionCase{{"--temperature", "23,5"}, nullptr},
                      OptionCase{{"--temperature", "-20"}, nullptr}, OptionCase{{"--temperature=60"}, nullptr},
                      OptionCase{{"--temperature", "60.1"}, NotTemperature},
                      OptionCase{{"--temperature", "-21"}, NotTemperature},
                      OptionCase{{"--temperature", "2e1"}, NotTemperature},
                      OptionCase{{"--temperature", "23 C"}, NotTemperature},
                      OptionCase{{"--temperature", "--5"}, NotTemperature},
                      OptionCase{{"--temperature", "23,5,1"}, NotTemperature},
                      OptionCase{{"--humidity", "0"}, nullptr}, OptionCase{{"--humidity", "45,5"}, nullptr},
                      OptionCase{{"--humidity", "100"}, nullptr}, OptionCase{{"--humidity", "100.5"}, NotHumidity},
                      OptionCase{{"--humidity", "-1"}, NotHumidity}, OptionCase{{"--humidity", "45%"}, NotHumidity},
                      // A signatory approves the certificate after the run now.
                      OptionCase{{"--authorised-by", "Lena Voss"},
                                 "--authorised-by is not taken any more: a signatory approves the certificate after "
                                 "the run with calib-cli approve NUMBER --key KEY.pem"}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

// The lab is set once and shown at the top of every certificate; what cannot stand on one is
// refused with one line, leaving the lab as it was.
TEST(LabCommand, SetsShowsAndRefusesWhatACertificateCannotShow)
{
    // Expects a configuration with no laboratory in it, so this test has to run before the next
    // one, which sets a laboratory in the same folder.
    const Outcome unset = runCli({"lab"});
    EXPECT_EQ(unset.status, 0) << unset.err;
    EXPECT_TRUE(contains(unset.out, "No laboratory set")) << unset.out;
    // A name without an address is refused as long as no address is stored. Once one is, the name
    // can be changed alone, as a later step of this test does.
    const Outcome half = runCli({"lab", "--name", "Kordel Test Laboratory"});
    EXPECT_EQ(half.status, 2);
    EXPECT_EQ(half.err.rfind("calib-cli lab: the laboratory's address is blank", 0), 0u) << half.err;

    const Outcome set =
        runCli({"lab", "--name", "Kordel Test Laboratory", "--address", "1 Bench Street\n12345 Springfield"});
    EXPECT_EQ(set.status, 0) << set.err;
    // Printed as the last line whenever the lab is shown; "no" is what stands there when
    // --self-approval was not given.
    const std::string policy = "Self-approval: no (a signatory may not approve a run made under their own login)\n";
    // Further lines of the address are indented by ten blanks, the width of "Address:" and the two
    // blanks after it, so that they line up.
    const std::string shown =
        "Laboratory: Kordel Test Laboratory\nAddress:  1 Bench Street\n          12345 Springfield\n" + policy;
    EXPECT_EQ(set.out, shown);
    EXPECT_EQ(runCli({"lab"}).out, shown);
    // Written for the user alone, as is the folder made for it.
    namespace fs = std::filesystem;
    const fs::path settings = fs::path(folder()) / "config" / "Kordel";
    // Compared for equality, so any right for group or others fails the check: the file must have
    // mode 0600 and its folder 0700.
    EXPECT_EQ(fs::status(settings / "calib.conf").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(settings).permissions(), fs::perms::owner_all);
    // Only the name is given: the stored address must be kept and shown with the new name.
    EXPECT_EQ(runCli({"lab", "--name", "Kordel Calibration Lab"}).out,
              "Laboratory: Kordel Calibration Lab\nAddress:  1 Bench Street\n          12345 Springfield\n" + policy);

    // A line feed is refused in the name but allowed in the address, up to 5 lines, so six are one
    // too many. The lengths 101 and 301 are each one over their limit.
    const struct {
        std::vector<std::string> args;
        const char *line;
    } refused[] = {
        {{"--name", "Lab\tOne"}, "the laboratory's name holds a control character"},
        {{"--name", "Lab\nOne"}, "the laboratory's name holds a control character"},
        {{"--name", std::string(101, 'x')}, "the laboratory's name is longer than 100 characters"},
        {{"--name", "Lab \xff"}, "the laboratory's name is not UTF-8 text"},
        {{"--address", "Street\x1b[2J"}, "the laboratory's address holds a control character (a tab or an escape)"},
        {{"--address", std::string(301, 'x')}, "the laboratory's address is longer than 300 characters"},
        {{"--address", "1\n2\n3\n4\n5\n6"}, "the laboratory's address has more than 5 lines"},
        {{"--address", "\n"}, "the laboratory's address is blank"},
        {{"ACME"}, "unexpected argument ACME"},
    };
    for (const auto &c : refused) {
        std::vector<std::string> args{"lab"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome outcome = runCli(args);
        EXPECT_EQ(outcome.status, 2) << c.line;
        // Several of the refused values hold line feeds, so a single line also shows that the
        // value was not printed back as typed.
        EXPECT_EQ(linesOf(outcome.err).size(), 1u) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, c.line)) << outcome.err;
    }
    EXPECT_EQ(runCli({"lab"}).out,
              "Laboratory: Kordel Calibration Lab\nAddress:  1 Bench Street\n          12345 Springfield\n" + policy);
    const Outcome notYesOrNo = runCli({"lab", "--self-approval", "maybe"});
    EXPECT_EQ(notYesOrNo.status, 2);
    EXPECT_TRUE(contains(notYesOrNo.err, "--self-approval takes yes or no")) << notYesOrNo.err;
}

// What the operator typed, the login and the lab go on the run's record, with the number of its
// event.
TEST(LabCommand, RunsRecordTheLabConditionsAndLogin)
{
    // Sets the lab again, so this test does not depend on what the one before left.
    ASSERT_EQ(runCli({"lab", "--name", "Kordel Calibration Lab", "--address", "1 Bench Street"}).status, 0);
    // No reading is typed, so the run stops early; its record is printed as JSON all the same, and
    // the conditions and names on it are known by then. The status is not checked because only the
    // record matters here.
    const Outcome outcome = runCli({"verify", "C800", "--meter", "manual", "--range", "0-5V", "--channels", "0",
                                    "--temperature", "23,5", "--humidity", "41", "--json"});
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out)).object();
    // Output that is not JSON parses to an empty object. Stopping here shows the real output
    // instead of a list of fields that do not match.
    ASSERT_FALSE(record.isEmpty()) << outcome.out << outcome.err;
    EXPECT_EQ(record["laboratory"].toObject()["name"], "Kordel Calibration Lab");
    EXPECT_EQ(record["laboratory"].toObject()["address"], "1 Bench Street");
    // A number and not a text: the 23,5 typed with a comma has become 23.5 in the record.
    EXPECT_EQ(record["environment"].toObject()["temperature"], 23.5);
    EXPECT_EQ(record["environment"].toObject()["humidity"], 41);
    EXPECT_EQ(record["operatorLogin"].toString().toStdString(), autocal::loginName());
    EXPECT_FALSE(record.contains("authorisedBy"));
    EXPECT_EQ(record["card"].toObject()["pciSlot"], ""); // a simulated card sits in no slot
    // The newest entry is the one this run has just added. It is copied, since a reference into a
    // temporary list would be left dangling after this statement.
    const auto newest = autocal::listEntries({0x48D0, 0xC800}).front();
    // The number is made of the device number, the first base and the first 23 characters of the
    // event's folder name; substr drops whatever follows them. This ties the certificate to its
    // event, so a change to how folders are named changes certificate numbers too.
    EXPECT_EQ(record["certificateNumber"].toString().toStdString(), "48D0-C800-" + newest.folder.filename().string().substr(0, 23));
}

// With the progress shown, each prompt for a typed reading starts a line of its own.
TEST(ManualMeter, PromptsOnALineOfTheirOwn)
{
    // Each end three times as found (the readings for the meter's scatter), then by turns.
    std::string typed = "0,01\n0,01\n0,01\n4,99\n4,99\n4,99\n";
    // Even turns type the low end and odd turns the high end, eight readings after the six above.
    // They must come in the order the run asks for them, as a reading carries no channel or point.
    // The decimal comma is used on purpose.
    for (int reading = 0; reading < 8; ++reading)
        typed += reading % 2 ? "4,99\n" : "0,01\n";
    // The second flag turns the progress display on while standard input stays non-interactive;
    // progress and prompts then share standard error.
    const Outcome outcome = runCli({"auto", "C800", "--meter", "manual", "--range", "0-5V", "--channels", "0"}, typed,
                                   {false, true});
    // Makes sure that progress was shown at all, without which the check of the line breaks would
    // prove nothing.
    ASSERT_TRUE(contains(outcome.err, "[0/10] Channel 0: as found")) << outcome.err;
    size_t prompts = 0;
    // Steps through every prompt and looks at the character before it, which must be a line feed
    // and not the rest of a progress line.
    for (size_t at = outcome.err.find("Put the probe"); at != std::string::npos;
         at = outcome.err.find("Put the probe", at + 1), ++prompts)
        EXPECT_EQ(outcome.err[at - 1], '\n') << outcome.err.substr(0, at);
    // Keeps the test from passing when the prompt's wording changes and the loop finds nothing.
    EXPECT_GE(prompts, 2u) << outcome.err;
}

struct LimitCase {
    std::vector<std::string> limit; // --limit and its value, or nothing
    const char *fullScale;          // typed at 5 V
    int status;
    std::vector<const char *> says; // in the report
};

class ReportedLimit : public ::testing::TestWithParam<LimitCase> {};

// A verification with typed readings: the report states the limit and its source, the meter's
// accuracy (the default: typed readings come from no registered meter), the test uncertainty
// ratio, and each error with its U and verdict. 0-5V's limit is 1.221 mV; U at 5 V is 0.69 mV.
TEST_P(ReportedLimit, ShowsTheLimitUncertaintiesAndVerdicts)
{
    // The status is 0 only when the verdict is a pass; both fail and indeterminate give 1.
    const LimitCase &c = GetParam();
    // Each end three times: the first channel's readings for the meter's scatter.
    std::string typed = "0.0001\n0.0001\n0.0001\n";
    // The low end is typed three times and then the high end three times, the order in which the
    // run asks. The low readings of 0.0001 V are the 0.100 mV error in the first case's report.
    for (int reading = 0; reading < 3; ++reading)
        typed += std::string(c.fullScale) + "\n";
    std::vector<std::string> args{"verify", "C800", "--meter", "manual", "--range", "0-5V", "--channels", "0"};
    args.insert(args.end(), c.limit.begin(), c.limit.end());
    const Outcome outcome = runCli(args, typed);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_TRUE(contains(outcome.out, "Meter accuracy: VOLT:5=100+20 (default for a meter not registered)"))
        << outcome.out;
    for (const char *part : c.says)
        EXPECT_TRUE(contains(outcome.out, part)) << "missing \"" << part << "\" in\n" << outcome.out;
}

// An error passes when error plus U stays within the limit, fails when error minus U is beyond it,
// and is indeterminate between. With 1.221 mV and U 0.693 mV: 0.200 gives 0.893, pass; 1.200 gives
// 1.893 and 0.507, indeterminate; 2.100 gives 1.407 at least, fail. A limit of 4 mV turns that
// last reading into a pass (2.793), and 0.8 mV makes the first one indeterminate (0.893). The
// ratio is 1.221 / 0.693, about 1.8.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, ReportedLimit,
    ::testing::Values(
        LimitCase{{}, "5.0002", 0,
                  // The certificate's ratio, over the largest U of any point.
                  {"Limit: +/-1.221 mV (default: one trim step)",
                   "Test uncertainty ratio (limit / largest U): 1.8 at 5.0000 V (U = 0.693 mV); below 4:1\n",
                   "0.100 +/-0.116 pass", "0.200 +/-0.693 pass", "  pass\n", "PASS: every channel within +/-1.221 mV"}},
        LimitCase{{}, "5.0012", 1,
                  {"1.200 +/-0.693 indeterminate", "  indeterminate\n", "INDETERMINATE: channel 0 indeterminate"}},
        LimitCase{{}, "5.0021", 1, {"2.100 +/-0.693 fail", "FAIL: channel 0 outside the limit"}},
        LimitCase{{"--limit", "0.004"}, "5.0021", 0,
                  {"Limit: +/-4.000 mV (--limit for this run)", "2.100 +/-0.693 pass"}},
        LimitCase{{"--limit", "0.0008"}, "5.0002", 1, {"; below 4:1", "0.200 +/-0.693 indeterminate"}}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

// The lab's limits file: its line for the model beats the default; a bad line stops the run
// before the card is touched, naming the file and the line.
TEST(LabLimits, ComeFromTheFileAndABadLineIsNamed)
{
    const std::string config = folder() + "/config/Kordel";
    // The folder may exist already from the lab tests; creating it again is no error, and the test
    // also works when run alone.
    std::filesystem::create_directories(config);
    const std::string file = config + "/limits.conf";
    const std::vector<std::string> args{"verify", "C800", "--meter", "manual", "--range", "0-5V", "--channels", "0"};
    // Chosen to tell the limits apart: 5.0012 V is 1.2 mV off, indeterminate under the default
    // limit of 1.221 mV but within the file's 3 mV even with its U of 0.693 mV added. A status of
    // 0 therefore means the file was used.
    const std::string typed = "0.0001\n0.0001\n0.0001\n5.0012\n5.0012\n5.0012\n";

    std::ofstream(file) << "# lab limits\nVantor-2 0-5V 0.003\n";
    const Outcome fromFile = runCli(args, typed);
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_TRUE(contains(fromFile.out, "Limit: +/-3.000 mV (lab file " + file + ")")) << fromFile.out;

    std::ofstream(file) << "# lab limits\nVantor-2 0-5V 0.003\n* 0-5V\n";
    const CalImage before = cardBlock();
    const Outcome bad = runCli(args, typed);
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(contains(bad.err, file + " line 3: \"* 0-5V\" is not MODEL RANGE LIMIT")) << bad.err;
    EXPECT_EQ(cardBlock(), before);
    // The file would apply to every later verification of this model, and the tests that expect
    // the default limit would then fail.
    std::filesystem::remove(file);
}

// A port where a web server listens instead of a meter: the run stops at *IDN? with words that
// say so, and the report shows no table or tolerance of readings never taken.
TEST(MeterCommands, AWebServerForAMeterStopsTheRunBeforeItsFirstReading)
{
    // Whatever it is asked, this server sends the same HTTP error, as a web server does when it is
    // sent a meter command.
    ScriptedServer web([](const std::string &) { return std::string("HTTP/1.1 400 Bad Request\r\n\r\n"); },
                       ScriptedServer::Behaviour::HangUp);
    const CalImage before = cardBlock();
    const Outcome outcome = runCli({"verify", "E800", "--meter", web.resource(), "--range", "+/-10V", "--scanner"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("did not answer *IDN? as a meter does: it sent \"HTTP/1.1 400 Bad Request\""),
              std::string::npos)
        << outcome.err;
    // The words looked for belong to the part of a report that shows readings; finding neither
    // means that the report ends before any table.
    EXPECT_EQ(outcome.out.find("tolerance"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("Channel"), std::string::npos) << outcome.out;
    // The line feed directly after the resource shows that nothing from the server's answer was
    // taken for the name of a meter.
    EXPECT_NE(outcome.out.find("Meter: " + web.resource() + "\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(cardBlock(), before);
}

} // namespace
