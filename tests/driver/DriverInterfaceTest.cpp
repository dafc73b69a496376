// The C interface of libveldrv against the simulated cards. Every test loads the library
// afresh with dlopen, so each one sees the environment it sets.
#include "veldrv.h"

#include "AnalogModel.h"
#include "SimCard.h"
#include "SimDriverFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <csignal>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

// Drives the library's C functions on simulated cards and checks the result through ports, state
// files, messages and the trace. Environment variables are set before the first load(); later
// calls of load() go on with the same library until unload(). Where a port cannot show the result,
// as with the write-only output words, observeCard() gives a second view of the first card's
// state. Unless a test sets other cards there are two, 48F0 at E800 with its calibration block at
// E400 and 48E8 at D800 with its block at D400, and the port numbers in the tests rest on that.
class DriverInterface : public SimDriverFixture {};

// ---- Enumeration -------------------------------------------------------------------------

struct Card {
    // The same order as in the variable: 48F0@E800:E400 is device, card base and base of the
    // calibration block.
    uint32_t deviceId, base, bar3Base;
    bool operator==(const Card &) const = default;
};

struct EnumerationCase {
    const char *name;
    // Null and "" are different cases: unset gives the two default cards, an empty text gives
    // none.
    const char *cards; // VELDRV_SIM_CARDS, or null for unset
    std::vector<Card> expected;
    std::vector<std::string> complaints; // each appears in a line of its own on standard error
    friend void PrintTo(const EnumerationCase &c, std::ostream *os) { *os << c.name; }
};

class Enumeration : public DriverInterface, public ::testing::WithParamInterface<EnumerationCase> {};

TEST_P(Enumeration, ListsTheCardsOfTheVariable)
{
    const EnumerationCase &c = GetParam();
    if (c.cards)
        setenv("VELDRV_SIM_CARDS", c.cards, 1);
    // Comes before load(), so that what the start writes is captured; load() then returns the
    // functions of the library already started.
    const std::string complaints = loadAndStart();
    const DriverApi &api = load();

    std::vector<Card> found;
    const int32_t count = api.GetNumCards();
    for (int32_t i = 0; i < count; ++i) {
        Card card{};
        EXPECT_NE(api.QueryCardInfo(i, &card.deviceId, &card.base, nullptr, nullptr), 0u);
        EXPECT_NE(api.QueryBARBase(i, 3, &card.bar3Base), 0u);
        found.push_back(card);
    }
    // The order matters as well: the card index follows the order of the variable.
    EXPECT_EQ(found, c.expected);

    std::istringstream lines(complaints);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);)
        said.push_back(line);
    // Ends the test when the counts differ, because the loop below uses one index for both lists.
    ASSERT_EQ(said.size(), c.complaints.size()) << complaints;
    for (size_t i = 0; i < said.size(); ++i)
        EXPECT_NE(said[i].find(c.complaints[i]), std::string::npos) << said[i];
}

// A bad entry costs only itself: in Malformed, D8G0 is not hexadecimal and 48D0@9000 lacks its
// second base, yet the first card stays. In Overlapping, E4F0 falls inside the first card's block
// E400 to E4FF. The third card is kept although it uses D400 like the second, since a card left
// out claims no ports; its block at E900 starts right after the first card's E8FF.
INSTANTIATE_TEST_SUITE_P(
    SimCards, Enumeration,
    ::testing::Values(
        EnumerationCase{"Unset", nullptr, {{0x48F0, 0xE800, 0xE400}, {0x48E8, 0xD800, 0xD400}}, {}},
        EnumerationCase{"Empty", "", {}, {}},
        EnumerationCase{"Custom", "48a8@1000:2000,1234abcd@c000:c100,48D0@0:ff00",
                        {{0x48A8, 0x1000, 0x2000}, {0x1234ABCD, 0xC000, 0xC100}, {0x48D0, 0x0000, 0xFF00}},
                        {}},
        EnumerationCase{"Malformed", "48F0@E800:E400,48E8@D8G0:D400,48D0@9000",
                        {{0x48F0, 0xE800, 0xE400}},
                        {"\"48E8@D8G0:D400\" left out", "\"48D0@9000\" left out"}},
        EnumerationCase{"Overlapping", "48F0@E800:E400,48E8@E4F0:D400,48E0@D400:E900",
                        {{0x48F0, 0xE800, 0xE400}, {0x48E0, 0xD400, 0xE900}},
                        {"\"48E8@E4F0:D400\" left out: its ports overlap those of the card at E800:E400"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DriverInterface, QueryCardInfoAnswersOnlyForIndicesBelowTheCount)
{
    const DriverApi &api = load();
    for (const int32_t index : {-1, 2, 1000}) {
        // Marker values, set anew for each index: a refused call must leave them alone, and then
        // their sum is still 21. Index 2 is the first one past the two default cards.
        uint32_t id = 7, base = 7, bar = 7;
        EXPECT_EQ(api.QueryCardInfo(index, &id, &base, nullptr, nullptr), 0u) << index;
        EXPECT_EQ(api.QueryBARBase(index, 3, &bar), 0u) << index;
        EXPECT_EQ(id + base + bar, 21u) << "outputs touched for index " << index;
    }
    uint32_t bar = 7;
    // The card exists but this base index is refused, which must also leave the output as it was.
    EXPECT_EQ(api.QueryBARBase(0, 2, &bar), 0u);
    EXPECT_EQ(bar, 7u);
}

TEST_F(DriverInterface, QueryCardInfoGivesTheModelNameWhenAsked)
{
    const DriverApi &api = load();
    uint32_t id = 0, base = 0;
    char name[64];
    uint32_t size = sizeof name;
    ASSERT_NE(api.QueryCardInfo(0, &id, &base, &size, name), 0u);
    EXPECT_STREQ(name, "Simulated card 48F0");
    // On return, size is the room the whole name needs with its terminator, here 19 + 1 = 20.
    EXPECT_EQ(size, std::strlen(name) + 1);

    char cut[8] = "xxxxxxx";
    // Room for 5 bytes gives four characters and the terminator. The size still comes back as 20,
    // so a caller can tell that the name was cut and how much room to bring.
    size = 5;
    api.QueryCardInfo(0, &id, &base, &size, cut);
    EXPECT_STREQ(cut, "Simu");
    EXPECT_EQ(size, std::strlen(name) + 1);
}

TEST_F(DriverInterface, SimulatedCardSitsInNoSlot)
{
    const DriverApi &api = load();
    char slot[16] = "untouched";
    // The return value tells the two outcomes apart: 1 with an empty text for a card without a
    // slot, 0 with the buffer untouched for a card that does not exist.
    EXPECT_EQ(api.veldrv_card_slot(1, slot, sizeof slot), 1u);
    EXPECT_STREQ(slot, "");
    std::strcpy(slot, "untouched");
    EXPECT_EQ(api.veldrv_card_slot(2, slot, sizeof slot), 0u) << "no third card";
    EXPECT_STREQ(slot, "untouched");
}

TEST_F(DriverInterface, UnknownBackendGivesNoCardsAndOneLine)
{
    setenv("VELDRV_BACKEND", "nonesuch", 1);
    const std::string said = loadAndStart();
    EXPECT_EQ(load().GetNumCards(), 0);
    // E80F is a status byte of the default first card; with no cards nothing decodes it, and an
    // undecoded port reads as all ones.
    EXPECT_EQ(load().InPortB(0xE80F), 0xFF);
    EXPECT_NE(said.find("VELDRV_BACKEND=\"nonesuch\""), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// ---- Messages ----------------------------------------------------------------------------

TEST_F(DriverInterface, MessagesRepeatEveryLineWrittenOnStandardError)
{
    // One malformed card and a trace path that is a folder give one line each, hence the two lines
    // counted below.
    setenv("VELDRV_SIM_CARDS", "48F0@E800:E400,48E8@D8G0:D400", 1);
    setenv("VELDRV_TRACE", state.path().c_str(), 1);
    // Has to exist before the library is loaded, or lines written during the start would be
    // missing from the comparison.
    StderrCapture capture;
    // Asked first of all: the cards and the trace are set up, so their reasons are included.
    const std::string messages = load().veldrv_messages();
    const std::string said = capture.text();
    EXPECT_EQ(messages, said);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_NE(said.find("\"48E8@D8G0:D400\" left out"), std::string::npos) << said;
    EXPECT_NE(said.find("VELDRV_TRACE: " + state.path() + " is not a regular file"), std::string::npos) << said;
    EXPECT_EQ(load().veldrv_messages(), messages) << "asking again repeats the same lines";
}

TEST_F(DriverInterface, MessagesAreEmptyWhenAllIsWell)
{
    EXPECT_STREQ(load().veldrv_messages(), "");
}

TEST_F(DriverInterface, InterruptAndWatchdogOperationsAreNotSupported)
{
    const DriverApi &api = load();
    int32_t temperature = 1234;
    const auto started = std::chrono::steady_clock::now();
    // Must return at once even with the largest argument. The time check below catches a call that
    // came back late; one that never returned would hang the test.
    EXPECT_EQ(api.WaitForIRQ(0, 0xFFFFFFFFu), VELDRV_NOT_SUPPORTED);
    EXPECT_EQ(api.WDGReadTemp(0, &temperature), VELDRV_NOT_SUPPORTED);
    EXPECT_EQ(temperature, 1234);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "blocked";
}

// ---- Port decode -------------------------------------------------------------------------

struct ReadCase {
    const char *name;
    uint32_t port;
    int width; // 1, 2 or 4 bytes
    uint32_t expected;
    friend void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }
};

class PortRead : public DriverInterface, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PortRead, ReadsWhatTheCardDecodes)
{
    const ReadCase &c = GetParam();
    const DriverApi &api = load();
    // The width picks the function under test; the narrower results widen to 32 bits with zeros
    // above, so one expected field serves all three.
    const uint32_t value = c.width == 1 ? api.InPortB(c.port) : c.width == 2 ? api.InPort(c.port) : api.InPortL(c.port);
    EXPECT_EQ(value, c.expected) << std::hex << value;
}

// Bytes are decoded one by one, lowest port in the lowest byte. A word at E4FF takes 00 from the
// last byte of the block and FF from the undecoded E500, giving FF00. The double word at E4E0 has
// 56 as its lowest byte, which is the 'V' read there as a single byte. E3FC to E3FF end just below
// the block, and 1E800 would hit the first card if it were cut to 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Ports, PortRead,
    ::testing::Values(ReadCase{"StatusAtOffset10", 0xE80A, 1, 0x80}, ReadCase{"StatusAtOffset15", 0xE80F, 1, 0x5A},
                      ReadCase{"StatusOfSecondCard", 0xD80F, 1, 0x5A},
                      ReadCase{"OutputWordsAreWriteOnly", 0xE804, 2, 0x0000},
                      ReadCase{"RegisterWindowEnd", 0xE8FF, 1, 0x00},
                      ReadCase{"FirstTrimByte", 0xE400, 1, factoryE800[0]},
                      ReadCase{"TrimBytesAsWord", 0xE402, 2, uint32_t(factoryE800[2] | factoryE800[3] << 8)},
                      ReadCase{"RangeRegister", 0xE4F0, 1, 0x00},
                      ReadCase{"PatternAsDoubleWord", 0xE4E0, 4, 0x444C4556},
                      ReadCase{"WordAcrossWindowEnd", 0xE4FF, 2, 0xFF00},
                      ReadCase{"UndecodedByte", 0x1234, 1, 0xFF}, ReadCase{"UndecodedWord", 0xE900, 2, 0xFFFF},
                      ReadCase{"UndecodedDoubleWord", 0xE3FC, 4, 0xFFFFFFFF},
                      ReadCase{"BeyondIoSpace", 0x1E800, 1, 0xFF}),
    [](const auto &info) { return std::string(info.param.name); });

// A channel's word sits at the card base plus twice the channel: E81E is offset 30, so channel 15.
// A double word at E808 puts its low half in channel 4 and its high half in channel 5. A write of
// the low byte alone leaves the high byte at 00, which gives 0034.
TEST_F(DriverInterface, WordWritesSetTheChannelsOutputWord)
{
    const DriverApi &api = load();
    api.OutPort(0xE804, 0x0FF0);   // channel 2
    api.OutPort(0xE81E, 0xFFEF);   // channel 15
    api.OutPortB(0xE800, 0x34);    // channel 0, low byte only
    api.OutPortL(0xE808, 0xBBBBAAAA); // channels 4 and 5
    api.RelOutPort(0, 6, 0x1234);  // channel 3
    api.OutPort(0xD81E, 0x5555);   // channel 15 of an 8-channel card: no such output

    const auto card = observeCard();
    EXPECT_EQ(card->outputWord(0), 0x0034);
    EXPECT_EQ(card->outputWord(2), 0x0FF0);
    EXPECT_EQ(card->outputWord(3), 0x1234);
    EXPECT_EQ(card->outputWord(4), 0xAAAA);
    EXPECT_EQ(card->outputWord(5), 0xBBBB);
    EXPECT_EQ(card->outputWord(15), 0xFFEF);
    // Port E80A has two meanings: a write goes to the output word of channel 5, set to BBBB above,
    // while a read gives a status byte.
    EXPECT_EQ(api.InPortB(0xE80A), 0x80) << "a write must not change a status byte";
}

TEST_F(DriverInterface, CalibrationBlockTakesWritesOfEveryWidth)
{
    const DriverApi &api = load();
    api.OutPortB(0xE4E0, 0x11);
    api.OutPortB(0xE4E1, 0x22);
    api.OutPort(0xE4E2, 0x4433);
    api.OutPortL(0xE4E4, 0x88776655);
    api.OutPortDWord(0xE4E8, 0xCCBBAA99);
    api.RelOutPortB(0, 0xEC, 0xCC); // relative to the card base E800: a register, not the block
    // The writes were chosen so that, low byte first, the bytes run 11, 22, 33 up to CC: the word
    // 4433 puts 33 at E4E2 and 44 at E4E3. A swapped byte order or a wrong width breaks the row.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(api.InPortB(0xE4E0 + i), 0x11 * (i + 1)) << i;
    EXPECT_EQ(api.InPortDWord(0xE4E8), 0xCCBBAA99u);
    EXPECT_EQ(api.InPortB(0xE4EC), factoryE800[0xEC]);
}

TEST_F(DriverInterface, RelativeAccessesUseTheCardBase)
{
    const DriverApi &api = load();
    EXPECT_EQ(api.RelInPortB(0, 15), 0x5A);
    EXPECT_EQ(api.RelInPortB(1, 10), 0x80);
    // The word joins the status byte 80 at offset 10 with 00 at offset 11 above it.
    EXPECT_EQ(api.RelInPort(0, 10), 0x0080);
    EXPECT_EQ(api.RelInPortB(2, 15), 0xFF) << "no card 2";
    EXPECT_EQ(api.RelInPortDWord(-1, 0), 0xFFFFFFFFu);
    api.RelOutPortL(7, 0, 0x12345678); // ignored
}

TEST_F(DriverInterface, WritesToUndecodedPortsAreIgnored)
{
    const DriverApi &api = load();
    api.OutPortB(0x1234, 0x00);
    // Covers E3FE and E3FF, the last two ports below the block, so a write one byte too long would
    // change the trim at E400.
    api.OutPort(0xE3FE, 0x0000);
    EXPECT_EQ(api.InPortB(0x1234), 0xFF);
    EXPECT_EQ(api.InPort(0xE3FE), 0xFFFF);
    EXPECT_EQ(api.InPortB(0xE400), factoryE800[0]) << "the write below the block touched it";
}

// ---- Persistence -------------------------------------------------------------------------

TEST_F(DriverInterface, CreatesPrivateStateFromFactoryContents)
{
    // Two levels below the test's own folder, so the library has to create the parent as well.
    const std::string directory = state.file("new/veldrv-sim");
    setenv("VELDRV_SIM_DIR", directory.c_str(), 1);
    EXPECT_EQ(loadAndStart(), "");

    struct stat info{};
    ASSERT_EQ(stat(directory.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Files are named after the card base, not after the base of the calibration block they hold.
    for (const char *name : {"/card-E800.bin", "/card-D800.bin"}) {
        const std::string file = directory + name;
        ASSERT_EQ(stat(file.c_str(), &info), 0) << file;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
    // Turns the bytes of the file into the type of factoryE800, so that the two compare directly.
    const veldrv::CalibrationBlock onDisk = [&] {
        veldrv::CalibrationBlock block{};
        const std::string bytes = readFile(directory + "/card-E800.bin");
        std::copy(bytes.begin(), bytes.end(), block.begin());
        return block;
    }();
    EXPECT_EQ(onDisk, factoryE800);
    EXPECT_EQ(readFile(directory + "/card-D800.bin").size(), 256u);
}

TEST_F(DriverInterface, KeepsWritesAcrossAReload)
{
    load().OutPortB(0xE4F3, 0x05);
    load().OutPortB(0xD41F, 0xA7);
    // Forces the next load() to take both values from the state files, one for each card, instead
    // of from memory.
    unload();
    EXPECT_EQ(load().InPortB(0xE4F3), 0x05);
    EXPECT_EQ(load().InPortB(0xD41F), 0xA7);
}

TEST_F(DriverInterface, KeepsTheLastWriteOfAProcessKilledRightAfterIt)
{
    // The child uses this pipe to say that its writes have returned. SIGKILL then leaves it no
    // chance to tidy up, so the bytes can be in the file only if the writes themselves put them
    // there.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const DriverApi &api = load();
        api.OutPortB(0xE4F3, 0x06);
        api.OutPortB(0xE41F, 0x3C);
        const char done = 1;
        if (write(ready[1], &done, 1) != 1)
            _exit(1);
        // Keeps the child alive with the library loaded until the signal comes; a normal exit
        // could save the state in another way and hide a failure.
        pause();
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read below
    // return 0 instead of blocking for ever.
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Makes sure that the signal ended the child and not one of its _exit calls.
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::string block = readFile(state.file("card-E800.bin"));
    ASSERT_EQ(block.size(), 256u);
    EXPECT_EQ(static_cast<uint8_t>(block[0xF3]), 0x06);
    EXPECT_EQ(static_cast<uint8_t>(block[0x1F]), 0x3C);
}

TEST_F(DriverInterface, RebuildsAStateFileOfTheWrongSize)
{
    // Empty, too short and too long; the right size is 256.
    for (const size_t size : {size_t(0), size_t(100), size_t(300)}) {
        SCOPED_TRACE(size);
        // Filled with 42, so that an old byte kept at E4E0 would show up instead of the 'V'
        // expected there.
        writeFile(state.file("card-E800.bin"), std::string(size, '\x42'));
        const std::string said = loadAndStart();
        EXPECT_NE(said.find(state.file("card-E800.bin")), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(load().InPortB(0xE400), factoryE800[0]);
        EXPECT_EQ(load().InPortB(0xE4E0), 'V');
        EXPECT_EQ(readFile(state.file("card-E800.bin")).size(), 256u);
        // The next size is only noticed by a library that opens the file afresh.
        unload();
    }
}

TEST_F(DriverInterface, UnusableStateFolderKeepsTheCardsInMemory)
{
    // A plain file in the middle of the path makes creating the folder fail even for root, which
    // missing permissions would not.
    writeFile(state.file("plain-file"), "not a folder");
    setenv("VELDRV_SIM_DIR", state.file("plain-file/veldrv-sim").c_str(), 1);
    const std::string said = loadAndStart();
    EXPECT_NE(said.find("plain-file/veldrv-sim"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    const DriverApi &api = load();
    EXPECT_EQ(api.GetNumCards(), 2);
    api.OutPortB(0xE4F5, 0x04);
    EXPECT_EQ(api.InPortB(0xE4F5), 0x04);
    EXPECT_EQ(api.InPortB(0xE401), factoryE800[1]);
}

TEST_F(DriverInterface, SeesAResetMadeByAnotherProcess)
{
    const DriverApi &api = load();
    // A trim, a range register and an output word are moved off their factory state before the
    // reset.
    api.OutPortB(0xE400, 0x00);
    api.OutPortB(0xE4F0, 0x06);
    api.OutPort(0xE800, 0x8000);
    observeCard()->resetToFactory();
    EXPECT_EQ(api.InPortB(0xE400), factoryE800[0]);
    EXPECT_EQ(api.InPortB(0xE4F0), 0x00);
    // A new observer opens the file by its name, so this fails if the reset had put a new file in
    // its place and the library went on writing to the old one.
    api.OutPortB(0xE4F1, 0x02);
    EXPECT_EQ(observeCard()->rangeRegister(1), 0x02) << "a write after the reset must reach the same file";
}

// ---- Live view ---------------------------------------------------------------------------

// What a 16-channel card outputs while a program drives it, as veldrv-sim meter sees it:
// every channel and range reaches its minimum and full scale exactly at the words its
// factory trims give, and a little beyond both ends at the ends of the word range.
TEST_F(DriverInterface, LiveViewShowsTheOutputsOfEveryChannelAndRange)
{
    const DriverApi &api = load();
    // Opened once, before any write, so each value read below shows that a change reaches a view
    // that is already open.
    const auto meter = observeCard();
    for (int range = 0; range < veldrv::rangeCount; ++range) {
        const veldrv::OutputRange &r = veldrv::outputRanges[range];
        for (int channel = 0; channel < 16; ++channel) {
            SCOPED_TRACE(testing::Message() << "range " << r.text << " channel " << channel);
            api.OutPortB(0xE4F0 + channel, static_cast<uint8_t>(range));
            // Trims take 32 bytes for each range and two for each channel, minimum first: range 2,
            // channel 3 has them at E446 and E447. The minimum word is 16 times its trim, so 0 to
            // 4080.
            const uint16_t minWord = 16 * api.InPortB(0xE400 + range * 32 + channel * 2);
            // The full-scale trim counts downwards: 255 gives 61440 and 0 gives 65520, the highest
            // word a trim can name.
            const uint16_t fullWord = 61440 + 16 * (255 - api.InPortB(0xE400 + range * 32 + channel * 2 + 1));
            const auto outputAt = [&](uint16_t word) {
                api.OutPort(0xE800 + 2 * channel, word);
                EXPECT_EQ(meter->outputWord(channel), word);
                // No output becomes NaN, with which each of the comparisons below fails.
                return meter->output(channel).value_or(std::nan(""));
            };
            // The factory trims are the nearest steps: at most half a step (8 of some 60000 words) off.
            const double halfStep = 8 * (r.maximum - r.minimum) / 59000;
            EXPECT_NEAR(outputAt(minWord), r.minimum, halfStep);
            EXPECT_NEAR(outputAt(fullWord), r.maximum, halfStep);
            EXPECT_LT(outputAt(0), r.minimum);
            EXPECT_GT(outputAt(65535), r.maximum);
        }
    }
    // The first value past the ranges gone through above, for channel 4.
    api.OutPortB(0xE4F4, 7);
    EXPECT_FALSE(meter->output(4).has_value()) << "a range register above 6 gives no output";
}

// ---- Trace -------------------------------------------------------------------------------

TEST_F(DriverInterface, TraceAppendsOneLinePerPortAccess)
{
    const std::string trace = state.file("trace.txt");
    // This line has to survive, which shows that the trace is appended and the file not emptied.
    writeFile(trace, "earlier line\n");
    setenv("VELDRV_TRACE", trace.c_str(), 1);
    const DriverApi &api = load();
    api.InPortB(0xE80F);
    api.OutPortB(0xE4F1, 0x03);
    api.OutPort(0xE804, 0x0FF0);
    api.InPort(0x1234);
    api.OutPortL(0xE4E0, 0x0A0B0C0D);
    api.InPortDWord(0xE4E0);
    api.RelOutPort(1, 2, 0xBEEF);
    api.RelInPortB(5, 0); // no such card: no port access
    unload();

    // Values have as many hex digits as the access is wide: 2, 4 or 8. Relative accesses appear
    // with their absolute port, so offset 2 of the second card is D802, and the call for card 5
    // has no entry.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"inb", "E80F 5A"},           {"outb", "E4F1 03"},        {"outw", "E804 0FF0"}, {"inw", "1234 FFFF"},
        {"outl", "E4E0 0A0B0C0D"}, {"inl", "E4E0 0A0B0C0D"}, {"outw", "D802 BEEF"}};
    std::istringstream lines(readFile(trace));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "earlier line");
    // Three groups: the time, the operation, and port with value.
    const std::regex format("^([0-9]+) ([a-z]+) ([0-9A-F]+ [0-9A-F]+)$");
    unsigned long long lastTime = 0;
    for (const auto &[operation, portAndValue] : expected) {
        ASSERT_TRUE(std::getline(lines, line)) << "missing " << operation << " " << portAndValue;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, format)) << line;
        EXPECT_EQ(match[2], operation) << line;
        EXPECT_EQ(match[3], portAndValue) << line;
        const unsigned long long time = std::stoull(match[1]);
        // Equal times are allowed, as two accesses can fall into the same tick.
        EXPECT_GE(time, lastTime) << line;
        lastTime = time;
    }
    // Catches a line for the card that does not exist, or for accesses the library made by itself.
    EXPECT_FALSE(std::getline(lines, line)) << "extra line: " << line;
}

TEST_F(DriverInterface, TraceFileThatCannotBeOpenedIsReportedOnce)
{
    setenv("VELDRV_TRACE", state.file("no/such/dir/trace").c_str(), 1);
    StderrCapture capture;
    const DriverApi &api = load();
    // Two accesses, so that a complaint repeated for each one would show up in the count of lines.
    api.InPortB(0xE80F);
    api.InPortB(0xE80A);
    const std::string said = capture.text();
    EXPECT_NE(said.find("VELDRV_TRACE"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

} // namespace
