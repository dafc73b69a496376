// The veldrv-sim commands as a technician types them.
#include "VeldrvSim.h"

#include "Ageing.h"
#include "AnalogModel.h"
#include "Detune.h"
#include "SimBackend.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <sstream>

namespace {

using namespace veldrv;

// Runs the tool's commands in this process through runVeldrvSim and compares exit codes, printed
// text and the card state left behind. Each test gets its own state directory through
// VELDRV_SIM_DIR and starts with the card and backend variables unset, so it sees the default
// cards unless it names others. Tests reach the same state from the other side by opening a
// SimBackend on that directory, either to prepare a card before a command or to look at it
// afterwards. The directory is thus the link between tool and test, and the expected trims and
// ageing come from the library's own factoryBlock and aged.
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
        // Both streams are emptied first, so the checks after a run see the text of that run
        // alone.
        out.str("");
        err.str("");
        return runVeldrvSim(args, out, err, false, stop);
    }

    TempDir state;
    std::ostringstream out, err;
    // Already set when a command starts, so the ones that go on until asked to stop, dmm and meter
    // --watch, return at once instead of hanging the test.
    volatile std::sig_atomic_t stop = 1;
};

// One command line that must fail. The table uses exit code 2 for a line that cannot be understood
// and 1 for a well-formed one that names a card which is not there.
struct UsageCase {
    const char *name;
    std::vector<std::string> args;
    int exitCode;
    const char *message; // part of what goes to standard error
    // GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes
    // of the struct.
    friend void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.name; }
};

class VeldrvSimUsage : public VeldrvSimTool, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(VeldrvSimUsage, RefusesBadCommandLinesWithAClearMessage)
{
    const UsageCase &c = GetParam();
    EXPECT_EQ(run(c.args), c.exitCode);
    // Only a part of the message is compared, so the wording around it may change without touching
    // the table.
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

// Limits are tried just outside their ends: port 65536 is one past the largest, and 0 and 36501
// days lie on either side of the permitted 1 to 36500. UnknownBase also fixes that the message
// offers both bases of each default card. The names become test names, so they must be unique and
// made of letters and digits.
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
                      UsageCase{"DmmSerialWithComma", {"dmm", "--serial", "A,1"}, 2, "--serial \"A,1\" is not"},
                      UsageCase{"DmmSerialWithSpace", {"dmm", "--serial", "A 1"}, 2, "--serial \"A 1\" is not"},
                      UsageCase{"DmmUnknownOption", {"dmm", "--port", "5025"}, 2, "unexpected argument \"--port\""},
                      UsageCase{"DmmUnknownCard", {"dmm", "--card", "E900"}, 1, "no simulated card at E900"},
                      UsageCase{"DetuneWithoutBase", {"detune"}, 2, "detune needs the BASE"},
                      UsageCase{"DetuneBadSeed", {"detune", "E800", "--seed", "-5"}, 2, "--seed \"-5\""},
                      UsageCase{"DetuneExtraArgument", {"detune", "E800", "now"}, 2, "unexpected argument \"now\""},
                      UsageCase{"DetuneUnknownCard", {"detune", "E900"}, 1, "no simulated card at E900"},
                      UsageCase{"AgeWithoutBase", {"age", "--days", "365"}, 2, "age needs the BASE"},
                      UsageCase{"AgeWithoutDays", {"age", "E800", "--seed", "4"}, 2, "age needs --days N"},
                      UsageCase{"AgeDaysWithoutValue", {"age", "E800", "--days"}, 2, "--days needs a value"},
                      UsageCase{"AgeNoDays", {"age", "E800", "--days", "0"}, 2, "--days \"0\" is not a whole number of days from 1 to 36500"},
                      UsageCase{"AgeTooLong", {"age", "E800", "--days", "36501"}, 2, "--days \"36501\""},
                      UsageCase{"AgeDaysNotANumber", {"age", "E800", "--days", "1y"}, 2, "--days \"1y\""},
                      UsageCase{"AgeBadSeed", {"age", "E800", "--days", "9", "--seed", "x"}, 2, "--seed \"x\""},
                      UsageCase{"AgeExtraArgument", {"age", "E800", "--days", "9", "now"}, 2, "unexpected argument \"now\""},
                      UsageCase{"AgeUnknownCard", {"age", "E900", "--days", "9"}, 1, "no simulated card at E900"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VeldrvSimTool, HelpNamesEveryCommand)
{
    EXPECT_EQ(run({"--help"}), 0);
    for (const char *command : {"list", "meter [--watch]", "dump BASE", "reset [BASE]", "detune BASE [--seed N]",
                                "age BASE --days N [--seed N]",
                                "dmm [OPTIONS]", "--listen ADDR:PORT", "--fault CH=KIND", "SIM:PROB n",
                                "VELDRV_SIM_CARDS", "VELDRV_SIM_DIR"})
        EXPECT_NE(out.str().find(command), std::string::npos) << command;
}

TEST_F(VeldrvSimTool, VersionIsTheProjectsOnOneLine)
{
    EXPECT_EQ(run({"--version"}), 0);
    // regex_match has to cover the whole output, so a second line or any text after the third
    // number fails the test.
    EXPECT_TRUE(std::regex_match(out.str(), std::regex("veldrv-sim [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out.str();
    EXPECT_EQ(err.str(), "");
}

TEST_F(VeldrvSimTool, ListShowsEveryCard)
{
    // Bases other than the default ones show that the list follows the variable. The last column
    // is the channel count, 16 for a 48F0 and 2 for a 48D0.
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
        // The block ends this backend before the tool runs, so what meter shows has to come from
        // the state directory.
        SimBackend program({{0x48F0, 0xE800, 0xE400}}, state.path());
        program.write(0xE4F1, PortWidth::Byte, 6);             // channel 1: 4-20mA
        // Output words lie two bytes apart, so E802 is channel 1. The byte read is the second trim
        // of channel 1 on range 6, at 6 * 32 + 3 = 195, or E4C3. A trim of 128, for example, gives
        // 61440 + 16 * 127 = 63472.
        program.write(0xE802, PortWidth::Word, 61440 + 16 * (255 - program.read(0xE400 + 6 * 32 + 3, PortWidth::Byte)));
        program.write(0xE4F2, PortWidth::Byte, 9);             // channel 2: no range
        program.write(0xE804, PortWidth::Word, 1234);
    }
    setenv("VELDRV_SIM_CARDS", "48F0@E800:E400", 1);
    EXPECT_EQ(run({"meter"}), 0);
    const std::string text = out.str();
    EXPECT_NE(text.find("Card 0: 48F0 at E800, BAR 3 at E400, 16 channels"), std::string::npos) << text;
    // A new card has range 0 and word 0 here. Its output lies slightly below zero, so only the
    // sign and the leading zero are compared.
    EXPECT_NE(text.find("   0  0-5V         0    -0."), std::string::npos) << text;
    // The word written lies between 61440 (trim 255) and 65520 (trim 0), so its first digit is 6
    // whatever the factory trim is.
    EXPECT_NE(text.find("   1  4-20mA   6"), std::string::npos) << text;
    // Full scale at the factory trim: 20 mA, give or take half a trim step.
    const double output = *SimBackend({{0x48F0, 0xE800, 0xE400}}, state.path()).cardAt(0xE800)->output(1);
    // One trim step is 16 words, so half a step is 8. With 16 mA spread over about 59000 words
    // that is 8 * 16 / 59000, or roughly 0.0022 mA.
    EXPECT_NEAR(output, 20, 8 * 16.0 / 59000);
    char fullScale[32];
    // The same width and four decimals as the meter table, so the text can be searched for as it
    // stands.
    std::snprintf(fullScale, sizeof fullScale, " %9.4f mA ", output);
    EXPECT_NE(text.find(fullScale), std::string::npos) << text;
    EXPECT_NE(text.find("   2  range 9   1234  no output"), std::string::npos) << text;
}

TEST_F(VeldrvSimTool, DumpShowsTheBlockAtEitherBase)
{
    // Covers the spellings of a base too: lower case without a prefix for BAR 3, then upper case
    // with 0x for the card's main base.
    EXPECT_EQ(run({"dump", "e400"}), 0);
    const std::string byBar3 = out.str();
    EXPECT_EQ(run({"dump", "0xE800"}), 0);
    EXPECT_EQ(out.str(), byBar3);
    // Sixteen rows of 16 bytes, 00 to F0, and one more line.
    EXPECT_EQ(std::count(byBar3.begin(), byBar3.end(), '\n'), 17);
    EXPECT_NE(byBar3.find("E0: 56 45 4C 44 52 56 20 53  49 4D 20 43 41 52 44 20  |VELDRV SIM CARD |\n"),
              std::string::npos)
        << byBar3;
    // This row holds the range registers, one byte per channel from E4F0 on; on a new card each of
    // them is 0.
    EXPECT_NE(byBar3.find("F0: 00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|\n"),
              std::string::npos)
        << byBar3;
}

TEST_F(VeldrvSimTool, ResetRestoresOnlyTheNamedCard)
{
    {
        // Both cards are changed before the reset, so that a reset reaching too far would show on
        // the second one.
        SimBackend program({{0x48F0, 0xE800, 0xE400}, {0x48E8, 0xD800, 0xD400}}, state.path());
        program.write(0xE4F0, PortWidth::Byte, 3);
        program.write(0xD4F0, PortWidth::Byte, 3);
        program.write(0xE800, PortWidth::Word, 0x4444);
    }
    // The card is named by its BAR 3 base, yet the answer names it by its main base.
    EXPECT_EQ(run({"reset", "E400"}), 0);
    EXPECT_NE(out.str().find("Card 48F0 at E800"), std::string::npos) << out.str();
    SimBackend after({{0x48F0, 0xE800, 0xE400}, {0x48E8, 0xD800, 0xD400}}, state.path());
    EXPECT_EQ(after.read(0xE4F0, PortWidth::Byte), 0u);
    EXPECT_EQ(after.cardAt(0xE800)->outputWord(0), 0);
    // The second card keeps the 3 written above until the reset without a base, which takes in
    // every card.
    EXPECT_EQ(after.read(0xD4F0, PortWidth::Byte), 3u);

    EXPECT_EQ(run({"reset"}), 0);
    // The backend was opened before this second reset and still has to see it, so a reset must
    // reach state that is already in use.
    EXPECT_EQ(after.read(0xD4F0, PortWidth::Byte), 0u);
}

TEST_F(VeldrvSimTool, DetuneMovesEveryTrimOfTheCardAndNothingElse)
{
    // The factory trims follow from the base alone, so they can be worked out here without reading
    // the card first.
    const CalibrationBlock factory = factoryBlock(0xE800);
    EXPECT_EQ(run({"detune", "E800", "--seed", "42"}), 0);
    EXPECT_NE(out.str().find("Card 48F0 at E800: trims of 7 ranges x 16 channels detuned (seed 42)."),
              std::string::npos)
        << out.str();
    SimBackend after({{0x48F0, 0xE800, 0xE400}, {0x48E8, 0xD800, 0xD400}}, state.path());
    const CalibrationBlock detuned = after.cardAt(0xE800)->calibrationBlock();
    for (int offset = 0; offset < calibrationBlockSize; ++offset) {
        const int off = std::abs(detuned[offset] - factory[offset]);
        // Trims fill the first 32 bytes of each range, a pair for each of 16 channels. With the 7
        // ranges reported above that is 224 bytes, up to E0; the signature and the range registers
        // after them must stay as they were.
        if (offset < rangeCount * 32)
            EXPECT_TRUE(off >= detuneMinSteps && off <= detuneMaxSteps) << offset << ": " << off;
        else
            EXPECT_EQ(off, 0) << offset;
    }
    EXPECT_EQ(after.cardAt(0xD800)->calibrationBlock(), factoryBlock(0xD800));

    // Detuning starts from the trims the card has, so the reset is needed before the same seed can
    // be expected to give the same block again.
    EXPECT_EQ(run({"reset", "E800"}), 0);
    EXPECT_EQ(run({"detune", "E800", "--seed", "42"}), 0);
    EXPECT_EQ(after.cardAt(0xE800)->calibrationBlock(), detuned);
}

// Ageing is kept with the card: another process sees it, even one that opened the card
// before; it adds up; reset makes the card new.
TEST_F(VeldrvSimTool, AgeMovesTheNaturalPointsUntilTheCardIsReset)
{
    // Stays open through the whole test, so that each check on card shows whether an open backend
    // notices what the tool changed.
    SimBackend program({{0x48F0, 0xE800, 0xE400}, {0x48E8, 0xD800, 0xD400}}, state.path());
    SimCard &card = *program.cardAt(0xE800);
    program.write(0xE4F5, PortWidth::Byte, 5); // channel 5: +/-10V at its factory minimum-scale trim
    // Channel 5's word is at E800 + 2 * 5 = E80A. Its minimum-scale trim on range 5 is at 5 * 32 +
    // 5 * 2 = 170, or E4AA, and one trim step is worth 16 words.
    program.write(0xE80A, PortWidth::Word, 16 * program.read(0xE400 + 5 * 32 + 5 * 2, PortWidth::Byte));
    const double asNew = *card.output(5);

    EXPECT_EQ(run({"age", "E400", "--seed", "7", "--days", "365"}), 0);
    EXPECT_EQ(out.str(), "Card 48F0 at E800: natural points of 16 channels moved as 365 days of use would (seed 7); "
                         "365 days of use since new.\n");
    EXPECT_EQ(card.ageing(), aged({}, 365, 7));
    // Volts for one output word: the 20 V from -10 V to +10 V divided by the words between the two
    // anchors of range 5 on channel 5.
    const double perWord = 20.0 / (channelAnchors(0xE800, 5, 5).fullScaleWord - channelAnchors(0xE800, 5, 5).minScaleWord);
    // Drift is counted in words. When the natural point moves up, the unchanged word lies further
    // below it, so the output falls, hence the minus sign. The tolerance is a hundredth of a word.
    EXPECT_NEAR(*card.output(5) - asNew, -aged({}, 365, 7).drift[5].minScale * perWord, 0.01 * perWord);
    EXPECT_EQ(program.cardAt(0xD800)->ageing(), CardAgeing{});
    struct stat file{};
    ASSERT_EQ(stat(state.file("card-E800.age").c_str(), &file), 0);
    // Only the owner may read or write the file, whatever the umask of the process is.
    EXPECT_EQ(file.st_mode & 0777, 0600u);

    // Ageing adds to what is stored: 365 + 1 = 366 days. A single day is also written without the
    // plural s.
    EXPECT_EQ(run({"age", "E800", "--days", "1", "--seed", "8"}), 0);
    EXPECT_NE(out.str().find("as 1 day of use would (seed 8); 366 days of use since new."), std::string::npos)
        << out.str();
    // A newly opened backend takes the ageing from the file. The expected value applies the two
    // steps in the order they were run, each with its own seed.
    EXPECT_EQ(SimBackend({{0x48F0, 0xE800, 0xE400}}, state.path()).cardAt(0xE800)->ageing(),
              aged(aged({}, 365, 7), 1, 8));
    // Without a seed the drift cannot be foretold here, so only the days are compared: 366 + 30 =
    // 396.
    EXPECT_EQ(run({"age", "E800", "--days", "30"}), 0);
    EXPECT_NE(out.str().find("396 days of use since new."), std::string::npos) << out.str();

    EXPECT_EQ(run({"reset", "E800"}), 0);
    EXPECT_NE(out.str().find("output words 0, not aged."), std::string::npos) << out.str();
    EXPECT_EQ(card.ageing(), CardAgeing{});
    EXPECT_FALSE(std::filesystem::exists(state.file("card-E800.age")));
    // The reset has also cleared the range register and the output word, so output(5) would not
    // compare like with like. outputAt takes the range and the word used at the start instead.
    EXPECT_DOUBLE_EQ(*program.cardAt(0xE800)->outputAt(5, 5, 16 * factoryBlock(0xE800)[5 * 32 + 5 * 2]), asNew);
    const std::vector<std::string> left = [&] {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(state.path()))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives the entries in no particular order.
        std::sort(names.begin(), names.end());
        return names;
    }();
    // Beyond the missing ageing file, this shows that no temporary or set-aside file stays behind.
    EXPECT_EQ(left, (std::vector<std::string>{"card-D800.bin", "card-D800.live", "card-E800.bin", "card-E800.live"}));
}

// A link or a damaged file under the ageing file's name is never read or written through: it
// is moved aside (the card counts as new), and ageing puts a file of its own in its place.
TEST_F(VeldrvSimTool, AgeingFileThatIsNotOursIsNeverWrittenThrough)
{
    const std::string target = state.file("elsewhere");
    // As long as a real ageing file, 272 bytes, so its size cannot be the reason for refusing it;
    // only the link can.
    writeFile(target, std::string(272, 'x'));
    std::filesystem::create_symlink(target, state.file("card-E800.age"));
    writeFile(state.file("card-D800.age"), "short");
    // Has to start before the backend opens the files, since the messages are written to standard
    // error and not to the test's err stream.
    StderrCapture captured;
    {
        SimBackend program({{0x48F0, 0xE800, 0xE400}, {0x48E8, 0xD800, 0xD400}}, state.path());
        EXPECT_EQ(program.cardAt(0xE800)->ageing(), CardAgeing{});
        EXPECT_EQ(program.cardAt(0xD800)->ageing(), CardAgeing{});
    }
    const std::string said = captured.text();
    EXPECT_NE(said.find("card-E800.age is a symbolic link; it is kept as"), std::string::npos) << said;
    EXPECT_NE(said.find("card-D800.age had 5 bytes instead of 272"), std::string::npos) << said;
    EXPECT_EQ(run({"age", "E800", "--days", "10", "--seed", "1"}), 0);
    // The target must survive both the opening above and the ageing, which would have overwritten
    // it had it followed the link.
    EXPECT_EQ(readFile(target), std::string(272, 'x'));
    EXPECT_FALSE(std::filesystem::is_symlink(state.file("card-E800.age")));
    EXPECT_EQ(SimBackend({{0x48F0, 0xE800, 0xE400}}, state.path()).cardAt(0xE800)->ageing(), aged({}, 10, 1));
}

TEST(Detune, StaysWithinTheTrimRangeAtItsEnds)
{
    // The two lowest and two highest values a trim byte can have. A step cut off at the end of the
    // range would move the trim by less than detuneMinSteps, so near an end it has to go the other
    // way.
    for (const uint8_t value : {0, 1, 254, 255}) {
        CalibrationBlock block{};
        block.fill(value);
        for (uint64_t seed = 0; seed < 20; ++seed) {
            // Detuned for a card of two channels, 0 and 1. The trims checked below belong to the
            // last range and to the first.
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
    // Port 0 lets the system choose a free port, which is not known here, so the text is compared
    // only as far as the colon.
    EXPECT_NE(out.str().find("Simulated meter on card E800 (16 channels, noise seed 9) listening on 127.0.0.1:"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("Simulated meter stopped."), std::string::npos) << out.str();
}

// The second line is what the lab pastes into its registry: the serial from the seed, then every
// measuring range's accuracy.
TEST_F(VeldrvSimTool, DmmPrintsItsSerialAndAccuracyForTheRegistry)
{
    // The seed has seven digits and the serial keeps the last six: 1234567 becomes SIM234567.
    EXPECT_EQ(run({"dmm", "--listen", "127.0.0.1:0", "--seed", "1234567"}), 0);
    EXPECT_NE(out.str().find("\nSerial number SIM234567; accuracy as 'calib-cli standards add' takes it: "
                             "--accuracy VOLT:0.1=50+35 --accuracy VOLT:1=40+7 --accuracy VOLT:10=35+5 "
                             "--accuracy VOLT:100=45+6 --accuracy VOLT:1000=45+10 --accuracy CURR:0.01=100+20 "
                             "--accuracy CURR:0.1=100+10 --accuracy CURR:1=500+20 --accuracy CURR:3=1000+100\n"),
              std::string::npos)
        << out.str();
    out.str({});
    EXPECT_EQ(run({"dmm", "--listen", "127.0.0.1:0", "--serial", "MY-DMM/7"}), 0);
    EXPECT_NE(out.str().find("\nSerial number MY-DMM/7;"), std::string::npos) << out.str();
}

TEST_F(VeldrvSimTool, DmmSaysWhenItCannotListen)
{
    // This address comes from a block reserved for documentation, so no interface should have it
    // and binding fails. The command line itself is well formed, so the exit code is 1 and not 2.
    EXPECT_EQ(run({"dmm", "--listen", "192.0.2.1:5025"}), 1);
    EXPECT_NE(err.str().find("veldrv-sim: cannot listen on 192.0.2.1:5025: "), std::string::npos) << err.str();
}

TEST_F(VeldrvSimTool, WatchStopsWhenAsked)
{
    EXPECT_EQ(run({"meter", "--watch"}), 0);
    EXPECT_NE(out.str().find("Ctrl+C"), std::string::npos);
}

} // namespace
