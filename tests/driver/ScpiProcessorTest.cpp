// The simulated meter's command processor: what it answers, what it refuses with which error,
// and what it reads off the simulated card.
#include "AnalogModel.h"
#include "ScpiProcessor.h"
#include "SimBackend.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace veldrv;
using namespace veldrv::dmm;

// Connects a simulated meter to a simulated card in memory and checks its replies, errors, status
// registers, timing and readings. A test drives card outputs by port writes, sends SCPI lines to
// the processor, and compares what READ? returns with a value worked out from the card's output
// and the systematic error of the meter's seed. Settings carry over from line to line within a
// test, so the order of the lines matters. Replacing the meter leaves the card and its outputs as
// they are.
constexpr uint32_t cardBase = 0xE800;
constexpr uint32_t calBase = 0xE400;

// A 16-channel card in memory; a meter without noise unless a test asks for some.
class MeterFixture : public ::testing::Test {
protected:
    void SetUp() override { makeMeter(); }

    // Builds a new meter on the same card, so outputs set earlier remain while settings, queued
    // errors and the noise sequence start afresh. The seed is kept because shown() must use the
    // same systematic errors as the meter.
    void makeMeter(uint64_t seed = 1, double noisePpm = 0, std::map<int, ChannelFault> faults = {})
    {
        m_seed = seed;
        // The processor was built on the old meter, so it goes first; otherwise it would outlive
        // the meter it works with for a moment.
        processor.reset();
        dmm = std::make_unique<SimulatedDmm>(card(), seed, noisePpm, std::move(faults));
        processor = std::make_unique<ScpiProcessor>(*dmm);
    }

    const SimCard &card() const { return *sim.cards().front(); }

    // Channels count from 0 here, while the scanner counts from 101: channel 4 is (@105). Its
    // range goes to a byte register behind calBase and its word to cardBase + 8, as each channel
    // takes two bytes.
    void setChannel(int channel, uint8_t range, uint16_t word)
    {
        sim.write(calBase + static_cast<uint32_t>(rangeRegisterOffset(channel)), PortWidth::Byte, range);
        sim.write(cardBase + 2 * static_cast<uint32_t>(channel), PortWidth::Word, word);
    }

    // The marker "(none)" keeps a line that asks nothing apart from one that answers with empty
    // text. The busy time of the reply is dropped, so timing tests call process() directly.
    std::string ask(const std::string &line)
    {
        const ScpiReply reply = processor->process(line);
        return reply.hasResponse ? reply.response : "(none)";
    }

    // std::stod throws when the answer does not begin with a number, so a line answered with
    // "(none)" fails the test instead of passing as zero.
    double reading(const std::string &line) { return std::stod(ask(line)); }

    // A reading as sent, with its ten significant digits, against the value it should show.
    static void expectReads(double reading, double value)
    {
        // Ten digits leave a rounding error relative to the value, so the tolerance grows with it:
        // 1e-8 at 10 V. Below 1 it stays at 1e-9, which keeps readings near zero comparable.
        EXPECT_NEAR(reading, value, 1e-9 * std::max(1.0, std::fabs(value)));
    }

    // What the meter shows for value on a measuring range (auto range: the one that holds it):
    // off by that range's systematic error, as a meter made with the fixture's seed is.
    double shown(double value, Function function = Function::DcVoltage, std::optional<double> range = {}) const
    {
        // A range given here must be one of the meter's own, since at() throws for any other. For
        // a value of 0 the gain drops out and only the offset is left, which is what an open input
        // shows.
        const SystematicError error = systematicErrors(m_seed).at({function, range.value_or(autoRange(function, value))});
        return value * (1 + error.gain) + error.offset;
    }

    // Every error queued, oldest first.
    std::vector<std::string> errors()
    {
        // Each query removes the entry it returns, so this empties the queue and a second call
        // finds nothing. It ends at the "No error" answer.
        std::vector<std::string> queued;
        for (std::string entry = ask("SYST:ERR?"); entry != "+0,\"No error\""; entry = ask("SYST:ERR?"))
            queued.push_back(entry);
        return queued;
    }

    // Declared before the meter and the processor, so the card is destroyed after both of them.
    SimBackend sim{{{0x48F0, cardBase, calBase}}, ""};
    std::unique_ptr<SimulatedDmm> dmm;
    std::unique_ptr<ScpiProcessor> processor;
    uint64_t m_seed = 1;
};

// One line sent to a fresh meter. The line is a std::string, not a C string, because some cases
// contain a NUL byte. The name becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct CommandCase {
    const char *name;
    std::string line;
    std::string response; // "(none)" when the line asks nothing
    std::vector<std::string> errors;
    friend void PrintTo(const CommandCase &c, std::ostream *os) { *os << c.name; }
};

class ScpiCommands : public MeterFixture, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ScpiCommands, AnswersOrQueuesTheStandardError)
{
    const CommandCase &c = GetParam();
    // The answer is checked first because errors() sends queries of its own. The whole list is
    // compared, so an extra error fails the case as much as a missing one.
    EXPECT_EQ(ask(c.line), c.response);
    EXPECT_EQ(errors(), c.errors);
}

const std::string identity = "veldrv-sim,Simulated DMM,SIM000001,1.0";

// CONF? reports range and resolution. A requested value selects the smallest range that holds it:
// 2 gives the 10 V range, and 0.5 kV, being 500 V, gives 1000 V. Resolution is a fraction of the
// range set by the integration time: 1e-6 after reset, so 1e-5 V on 10 V, and 1e-4 at 0.02 cycles.
// BinaryBytes and NulByte pass an explicit length, since a string built from a plain literal would
// end at the NUL. Cases that refuse a line expect exactly one error and no response.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScpiCommands,
    ::testing::Values(
        CommandCase{"Identity", "*IDN?", identity, {}},
        CommandCase{"LowerCase", "*idn?", identity, {}},
        CommandCase{"CarriageReturnAndBlanks", "  *IDN?  \r", identity, {}},
        CommandCase{"EmptyLine", "", "(none)", {}},
        CommandCase{"TwoQueriesInOneLine", "*IDN?;*OPC?", identity + ";1", {}},
        CommandCase{"LongForms", "CONFIGURE:VOLTAGE:DC 10;:CONFigure?", "\"VOLT +1.000000000E+01,+1.000000000E-05\"", {}},
        CommandCase{"ShortFormsAndDefaultNode", "conf:volt 2;:conf?", "\"VOLT +1.000000000E+01,+1.000000000E-05\"", {}},
        // Before its first reading, auto range stands on the top range.
        CommandCase{"AutoRangeStartsOnTheTopRange", "CONF:CURR:DC AUTO;:CONF?", "\"CURR +3.000000000E+00,+3.000000000E-06\"", {}},
        CommandCase{"RangeKeywordMax", "CONF:VOLT:DC MAX;:CONF?", "\"VOLT +1.000000000E+03,+1.000000000E-03\"", {}},
        CommandCase{"ResolutionFollowsNplc", "CONF:VOLT:DC 1;:VOLT:NPLC 0.02;:CONF?", "\"VOLT +1.000000000E+00,+1.000000000E-04\"", {}},
        CommandCase{"OptionalSenseNode", "SENS:VOLT:DC:NPLC 1;:VOLT:NPLC?", "+1.000000000E+00", {}},
        // After ';' a header continues the path of the one before unless it starts with ':'.
        CommandCase{"RelativeHeaderContinuesThePath", "SENS:VOLT:DC:NPLC 1;NPLC?", "+1.000000000E+00", {}},
        CommandCase{"RelativeHeaderWithoutOptionalNode", "VOLT:DC:NPLC 0.2;NPLC?", "+2.000000000E-01", {}},
        CommandCase{"RelativeHeaderOutsideThePath", "CONF:VOLT:DC 10;CONF?", "(none)", {"-113,\"Undefined header\""}},
        CommandCase{"CommonCommandKeepsThePath", "VOLT:DC:NPLC 1;*OPC;NPLC?", "+1.000000000E+00", {}},
        CommandCase{"EachMessageStartsAtTheRoot", "NPLC?", "(none)", {"-113,\"Undefined header\""}},
        // Integration times are rounded up to 0.02, 0.2, 1, 10 or 100 power-line cycles.
        CommandCase{"NplcRoundsUp", "VOLT:DC:NPLC 0.5;NPLC?", "+1.000000000E+00", {}},
        CommandCase{"NplcJustAboveAStepRoundsUp", "CURR:DC:NPLC 10.001;NPLC?", "+1.000000000E+02", {}},
        CommandCase{"NplcOfferedStays", "VOLT:DC:NPLC 0.2;NPLC?", "+2.000000000E-01", {}},
        CommandCase{"NplcMinimum", "VOLT:DC:NPLC MIN;NPLC?", "+2.000000000E-02", {}},
        CommandCase{"NplcBelowTheShortest", "VOLT:DC:NPLC 0.01", "(none)", {"-222,\"Data out of range\""}},
        CommandCase{"Version", "SYST:VERS?", "1999.0", {}},
        CommandCase{"UndefinedHeader", "FOO", "(none)", {"-113,\"Undefined header\""}},
        CommandCase{"HeaderNeitherShortNorLong", "CONFIG:VOLT", "(none)", {"-113,\"Undefined header\""}},
        CommandCase{"QueryWithoutQueryForm", "*RST?", "(none)", {"-113,\"Undefined header\""}},
        CommandCase{"CommandWithoutCommandForm", "*IDN", "(none)", {"-113,\"Undefined header\""}},
        CommandCase{"EmptyNode", "CONF::VOLT", "(none)", {"-102,\"Syntax error\""}},
        CommandCase{"QuestionMarkInside", "CONF?:VOLT", "(none)", {"-102,\"Syntax error\""}},
        CommandCase{"BadCharacterInHeader", "CONF$VOLT", "(none)", {"-101,\"Invalid character\""}},
        CommandCase{"BinaryBytes", std::string("\x01\x02\xFF*IDN?", 8), "(none)", {"-101,\"Invalid character\""}},
        CommandCase{"NulByte", std::string("*IDN?\0", 6), "(none)", {"-101,\"Invalid character\""}},
        CommandCase{"RangeTooLarge", "CONF:VOLT:DC 5000", "(none)", {"-222,\"Data out of range\""}},
        CommandCase{"NegativeRange", "CONF:CURR:DC -1", "(none)", {"-222,\"Data out of range\""}},
        CommandCase{"RangeNotANumber", "CONF:VOLT:DC ten", "(none)", {"-224,\"Illegal parameter value\""}},
        CommandCase{"MalformedNumber", "CONF:VOLT:DC 1.2.3", "(none)", {"-120,\"Numeric data error\""}},
        CommandCase{"ExponentWithoutDigits", "CONF:VOLT:DC 1E", "(none)", {"-120,\"Numeric data error\""}},
        CommandCase{"HugeExponent", "CONF:VOLT:DC 1E999", "(none)", {"-222,\"Data out of range\""}},
        CommandCase{"NumberWithUnit", "CONF:VOLT:DC 10V;:CONF?", "\"VOLT +1.000000000E+01,+1.000000000E-05\"", {}},
        CommandCase{"NumberWithPrefixedUnit", "CONF:VOLT:DC 0.5 kV;:CONF?", "\"VOLT +1.000000000E+03,+1.000000000E-03\"", {}},
        CommandCase{"UnknownUnit", "CONF:VOLT:DC 10 XV", "(none)", {"-131,\"Invalid suffix\""}},
        CommandCase{"UnitWhereNoneIsTaken", "*ESE 1V", "(none)", {"-138,\"Suffix not allowed\""}},
        CommandCase{"SuffixOfDigits", "CONF:VOLT:DC 10 V2", "(none)", {"-131,\"Invalid suffix\""}},
        CommandCase{"StringForNumber", "VOLT:DC:NPLC \"1\"", "(none)", {"-104,\"Data type error\""}},
        CommandCase{"EmptyParameter", "CONF:VOLT:DC 10,,1", "(none)", {"-102,\"Syntax error\""}},
        CommandCase{"TooManyParameters", "CONF:VOLT:DC 10,0.001,3", "(none)", {"-108,\"Parameter not allowed\""}},
        CommandCase{"ParameterToAQuery", "SYST:ERR? 1", "(none)", {"-108,\"Parameter not allowed\""}},
        CommandCase{"MissingParameter", "VOLT:DC:NPLC", "(none)", {"-109,\"Missing parameter\""}},
        CommandCase{"NplcTooLong", "VOLT:DC:NPLC 1000", "(none)", {"-222,\"Data out of range\""}},
        CommandCase{"ScannerChannel", "ROUT:CLOS (@116);CLOS? (@116)", "1", {}},
        CommandCase{"ScannerChannelOutOfRange", "ROUT:CLOS (@117)", "(none)", {"-222,\"Data out of range\""}},
        CommandCase{"TwoScannerChannels", "ROUT:CLOS (@101,102)", "(none)", {"-221,\"Settings conflict\""}},
        CommandCase{"ScannerChannelWithoutList", "ROUT:CLOS 101", "(none)", {"-104,\"Data type error\""}},
        CommandCase{"ScannerChannelNotANumber", "ROUT:CLOS (@1x1)", "(none)", {"-224,\"Illegal parameter value\""}},
        CommandCase{"FetchWithoutReading", "FETC?", "(none)", {"-230,\"Data stale\""}},
        CommandCase{"ErrorEndsTheLine", "BOGUS;*IDN?", "(none)", {"-113,\"Undefined header\""}},
        CommandCase{"ProbeBeyondTheCard", "SIM:PROB 16", "(none)", {"-222,\"Data out of range\""}},
        CommandCase{"ProbeOff", "SIM:PROB NONE;PROB?", "NONE", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MeterFixture, ClearStatusEmptiesTheErrorQueue)
{
    ask("FOO");
    ask("*CLS");
    EXPECT_TRUE(errors().empty());
}

TEST_F(MeterFixture, FullErrorQueueEndsInQueueOverflow)
{
    // Five more errors than the queue holds. The oldest entries survive, the newest slot is
    // replaced by the overflow entry, and the rest are dropped, so the size read back is exactly
    // errorQueueSize.
    for (size_t i = 0; i < errorQueueSize + 5; ++i)
        ask("FOO");
    const std::vector<std::string> queued = errors();
    ASSERT_EQ(queued.size(), errorQueueSize);
    EXPECT_EQ(queued.front(), "-113,\"Undefined header\"");
    EXPECT_EQ(queued.back(), "-350,\"Queue overflow\"");
}

// The IEEE 488.2 status registers, step by step from power-on: each row is a line sent and
// what it answers.
TEST_F(MeterFixture, StatusRegistersFollowIeee4882)
{
    // Rows run on one meter and each builds on those before it, so they cannot be reordered. The
    // sums are bit values: 36 is 32 (an enabled event) plus 4 (error queue not empty), 100 adds 64
    // for the service request, and 116 adds 16 for the waiting response. *SRE 96 is 64 + 32, of
    // which 64 is discarded. Reading *ESR? clears the event and reading the error empties the
    // queue, which together bring *STB? back to 0.
    const std::vector<std::pair<std::string, std::string>> steps{
        {"*ESR?", "128"},                    // power-on, cleared by reading
        {"*ESR?", "0"},
        {"*ESE?;*SRE?", "0;0"},
        {"FOO", "(none)"},                   // a command error
        {"*STB?", "4"},                      // error queue not empty; its event not enabled
        {"*ESE 32;*ESE?", "32"},
        {"*STB?", "36"},                     // ... now summarised
        {"*SRE 96;*SRE?", "32"},             // the service-request bit cannot enable itself
        {"*STB?", "100"},                    // requests service
        {"*IDN?;*STB?", identity + ";116"},  // a response waits in the output queue
        {"*ESR?", "32"},
        {"SYST:ERR?", "-113,\"Undefined header\""},
        {"*STB?", "0"},
        {"CONF:VOLT:DC 5000", "(none)"},     // an execution error
        {"*ESR?", "16"},
        {"*OPC;*ESR?", "1"},                 // the operation-complete event
        {"*ESE 255;FOO", "(none)"},
        {"*CLS;*STB?;*ESR?", "0;0"},
        {"*RST;*ESE?;*SRE?", "255;32"},     // *RST leaves the enables
        {"*WAI;*TST?", "+0"},
        {"*ESE 256", "(none)"},
        {"SYST:ERR?", "-222,\"Data out of range\""},
    };
    // The loop goes on after a mismatch, so one wrong row can make later ones fail too; look at
    // the first one reported.
    for (const auto &[line, response] : steps)
        EXPECT_EQ(ask(line), response) << line;
}

TEST_F(MeterFixture, ReadingTakesTheIntegrationTime)
{
    // Ten cycles in 200 ms means 20 ms for each, a 50 Hz line. Times within one line add up, so
    // two readings at 1 NPLC take 40 ms.
    EXPECT_EQ(processor->process("READ?").busy, std::chrono::milliseconds(200)); // 10 NPLC after reset
    ask("VOLT:DC:NPLC 1");
    EXPECT_EQ(processor->process("READ?").busy, std::chrono::milliseconds(20));
    EXPECT_EQ(processor->process("READ?;READ?").busy, std::chrono::milliseconds(40));
    EXPECT_EQ(processor->process("*IDN?").busy, std::chrono::milliseconds(0));
    // Each of SAMP:COUN readings waits for the trigger delay, then integrates.
    EXPECT_EQ(processor->process("SAMP:COUN 3;:TRIG:DEL 5 ms;:READ?").busy, std::chrono::milliseconds(75));
    // The sample count, the delay and the 1 NPLC set above still hold, so the triggered run also
    // takes 3 x (5 + 20) = 75 ms. INIT must come first, as it makes the meter wait for *TRG.
    ask("TRIG:SOUR BUS;:INIT");
    EXPECT_EQ(processor->process("*TRG").busy, std::chrono::milliseconds(75));
}

TEST_F(MeterFixture, ResetRestoresVoltageAutoRangeAndOpensTheScanner)
{
    // Channels 0 and 4 get different outputs on the same range, so the reading at the end tells
    // whether the scanner channel was really opened.
    setChannel(0, 0, 20000);
    setChannel(4, 0, 40000);
    ask("CONF:CURR:DC 0.1;:CURR:DC:NPLC 1;:ROUT:CLOS (@105)");
    // If the setup had been refused, the reset would have nothing to undo and the checks below
    // would prove little.
    ASSERT_TRUE(errors().empty());
    ask("*RST");
    EXPECT_EQ(ask("CONF?;VOLT:DC:NPLC?"), "\"VOLT +1.000000000E+03,+1.000000000E-03\";+1.000000000E+01");
    expectReads(reading("READ?"), shown(*card().output(0))); // back on the bare probe
}

// What the meter reads on a channel, by what the channel outputs and how the meter is set.
struct ReadingCase {
    const char *name;
    uint8_t range;       // of the channel measured
    uint16_t word;       // driven on it
    std::string setup;   // sent before READ?
    double expected;     // [V or A]; NaN: the channel's own output in V, or A for 4-20mA
    // Function and range repeat what the setup text says, because the test works out the
    // systematic error from them and does not read the text. If the two disagree, the expected
    // value carries the error of the wrong range.
    Function function;   // as setup sets it
    double meterRange;   // as setup sets it [V or A]; 0: auto range
    friend void PrintTo(const ReadingCase &c, std::ostream *os) { *os << c.name; }
};

class MeterReadings : public MeterFixture, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(MeterReadings, ReadWhatARealMeterWould)
{
    const ReadingCase &c = GetParam();
    // Channel 2 here is the scanner's (@103) below.
    setChannel(2, c.range, c.word);
    ask("ROUT:CLOS (@103)");
    ask(c.setup);
    // A refused setup would leave the meter on its previous range, and the reading would be
    // compared with the wrong error.
    ASSERT_TRUE(errors().empty());
    double expected = c.expected;
    // On range 6 the card reports its output in milliamperes while the meter reads amperes, so 12
    // mA becomes 0.012.
    if (std::isnan(expected))
        expected = *card().output(2) / (c.range == 6 ? 1000.0 : 1.0);
    // An overload reading is sent as it is; any other is off by the range's systematic error.
    if (std::fabs(expected) < overloadReading)
        expected = shown(expected, c.function, c.meterRange > 0 ? std::optional<double>(c.meterRange) : std::nullopt);
    expectReads(reading("READ?"), expected);
}

// A mismatch between output and function is limited by the output. A current output pushes the
// voltage input up to its 15 V compliance, which overloads the 10 V range but fits the 100 V one.
// A voltage output into the current input stops at 25 mA, with the sign of the voltage. Range 5
// goes both ways, so the low word 4000 gives a negative output, and range 7 gives none. Overloads
// read as plus or minus 9.9e37.
INSTANTIATE_TEST_SUITE_P(
    Channels, MeterReadings,
    ::testing::Values(
        ReadingCase{"VoltageOnVoltage", 5, 50000, "CONF:VOLT:DC 10", NAN, Function::DcVoltage, 10},
        ReadingCase{"VoltageAutoRange", 0, 30000, "CONF:VOLT:DC", NAN, Function::DcVoltage, 0},
        ReadingCase{"CurrentOnCurrent", 6, 40000, "CONF:CURR:DC 0.1", NAN, Function::DcCurrent, 0.1},
        ReadingCase{"VoltageBeyondTheFixedRangeOverloads", 5, 60000, "CONF:VOLT:DC 1", 9.9e37, Function::DcVoltage, 1},
        ReadingCase{"NegativeOverload", 5, 4000, "CONF:VOLT:DC 1", -9.9e37, Function::DcVoltage, 1},
        ReadingCase{"CurrentOutputOnVoltageOverloads", 6, 40000, "CONF:VOLT:DC 10", 9.9e37, Function::DcVoltage, 10},
        ReadingCase{"CurrentOutputOnVoltageReadsItsCompliance", 6, 40000, "CONF:VOLT:DC 100", 15.0, Function::DcVoltage,
                    100},
        ReadingCase{"VoltageOutputOnCurrentReadsItsLimit", 2, 40000, "CONF:CURR:DC 0.1", 0.025, Function::DcCurrent,
                    0.1},
        ReadingCase{"NegativeVoltageOutputOnCurrent", 5, 4000, "CONF:CURR:DC 0.1", -0.025, Function::DcCurrent, 0.1},
        // An open input reads the range's offset.
        ReadingCase{"NoOutputReadsZero", 7, 40000, "CONF:VOLT:DC 10", 0.0, Function::DcVoltage, 10}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MeterFixture, ScannerChannelWinsOverTheProbeAndOpensAgain)
{
    // Each channel gets its own word, from 4000 on channel 0 to 49000 on channel 15, so a reading
    // shows which channel was measured.
    for (int channel = 0; channel < 16; ++channel)
        setChannel(channel, 2, static_cast<uint16_t>(4000 + 3000 * channel));
    // The probe takes the card's channel number, counted from 0, while the scanner's (@116) is
    // channel 15. The probe stays on 5 while the scanner is closed, so opening the scanner brings
    // channel 5 back.
    ask("SIM:PROB 5");
    expectReads(reading("READ?"), shown(*card().output(5)));
    ask("ROUT:CLOS (@116)");
    expectReads(reading("READ?"), shown(*card().output(15)));
    ask("ROUT:OPEN");
    expectReads(reading("READ?"), shown(*card().output(5)));
    // With neither probe nor scanner channel connected, the input is open and only the range's
    // offset is left.
    ask("SIM:PROB NONE");
    expectReads(reading("READ?"), shown(0.0));
}

TEST_F(MeterFixture, ScannerChannelPastASmallCardReadsOpen)
{
    SimBackend small{{{0x48D0, 0x1000, 0x1100}}, ""}; // 2 channels
    // Channel 1 is set by hand because setChannel() writes to the fixture's card. Its word lies at
    // 0x1000 + 2 x 1.
    small.write(0x1100 + rangeRegisterOffset(1), PortWidth::Byte, 2);
    small.write(0x1002, PortWidth::Word, 50000);
    // Seed 1 and no noise match the fixture's defaults, so shown() holds for this meter too.
    SimulatedDmm smallDmm(*small.cards().front(), 1, 0, {});
    ScpiProcessor smallMeter(smallDmm);
    // Word 50000 is well past the middle of the 0-10V range, so a reading above 5 V proves that
    // the second channel is really measured.
    EXPECT_GT(std::stod(smallMeter.process("ROUT:CLOS (@102);:READ?").response), 5.0);
    // The scanner accepts (@103) although the card ends at channel 1; it reads as an open input
    // and is not an error.
    expectReads(std::stod(smallMeter.process("ROUT:CLOS (@103);:READ?").response), shown(0.0));
}

TEST_F(MeterFixture, FaultsMakeChannelsMisbehave)
{
    std::string problem;
    std::map<int, ChannelFault> faults;
    for (const char *text : {"1=stuck", "2=reversed", "3=open", "4=range:2"}) {
        // A parsed fault is a pair of channel and fault, and the map is keyed by channel; when
        // nothing comes back, problem holds the reason.
        const auto fault = parseFault(text, problem);
        ASSERT_TRUE(fault) << problem;
        faults[fault->first] = fault->second;
    }
    // Faults are handed over when the meter is built, so the meter has to be replaced. Without
    // noise the readings can be compared to the last digit sent.
    makeMeter(1, 0, faults);
    for (int channel = 0; channel < 5; ++channel)
        setChannel(channel, 0, 20000);
    // Closes the scanner on the channel and reads it in one line; channel 1 becomes (@102).
    const auto channelReading = [&](int channel) {
        return reading("ROUT:CLOS (@" + std::to_string(101 + channel) + ");:READ?");
    };
    // The first reading is what the channel sticks at. After its output moves from word 20000 to
    // 50000, the reading must stay the same, so the two are compared directly and not through
    // shown().
    const double stuck = channelReading(1);
    setChannel(1, 0, 50000);
    expectReads(channelReading(1), stuck);
    // The sign is turned before the meter's own error is applied, so the offset keeps its sign.
    expectReads(channelReading(2), shown(-*card().output(2)));
    expectReads(channelReading(3), shown(0.0));
    // The card is set to range 0, but the fault makes the channel behave as on range 2 with the
    // same word.
    expectReads(channelReading(4), shown(*outputValue(cardBase, 4, 2, 20000))); // 0-10V, not 0-5V
    // Channel 0 has no fault and shows that the faults stay on their own channels.
    expectReads(channelReading(0), shown(*card().output(0)));
}

TEST(SimulatedDmmFaults, RefusesMalformedFaults)
{
    // Channels run from 0 to 15, so 16 and -1 are refused, as are a missing channel, an unknown
    // fault and a range that is absent or 7. The message must quote the text it refuses.
    for (const char *text : {"", "3", "=stuck", "16=stuck", "-1=open", "3=loose", "3=range:7", "3=range:", "x=open"}) {
        std::string problem;
        EXPECT_FALSE(parseFault(text, problem)) << text;
        EXPECT_NE(problem.find(text), std::string::npos) << problem;
    }
}

TEST_F(MeterFixture, NoiseIsGaussianOfTheGivenPpmAndFollowsTheSeed)
{
    setChannel(0, 0, 30000);
    // Returns the noise alone: each reading less the noise-free value for this seed. The meter is
    // rebuilt every time so that the noise starts from the seed again; channel 0 keeps its output
    // because the card stays.
    const auto series = [&](uint64_t seed) {
        makeMeter(seed, 2);
        ask("CONF:VOLT:DC 10;:VOLT:DC:NPLC 1");
        std::vector<double> values;
        for (int i = 0; i < 400; ++i)
            values.push_back(reading("READ?") - shown(*card().output(0), Function::DcVoltage, 10));
        return values;
    };
    const std::vector<double> first = series(7);
    // Compared exactly, number by number: the same seed must repeat the whole sequence.
    EXPECT_EQ(series(7), first);
    EXPECT_NE(series(8), first);
    double sum = 0, squares = 0;
    for (double value : first) {
        sum += value;
        squares += value * value;
    }
    const double mean = sum / first.size();
    const double deviation = std::sqrt(squares / first.size() - mean * mean);
    // With 400 readings and a true spread of 20 uV, the computed deviation scatters by about 0.7
    // uV and the mean by 20 / sqrt(400) = 1 uV. The 4 uV tolerances leave ample room, and the
    // fixed seed makes the result the same on every run.
    EXPECT_NEAR(deviation, 20e-6, 4e-6); // 2 ppm of the 10 V range
    EXPECT_NEAR(mean, 0.0, 4e-6);
}

// Each measuring range reads off by its own gain and offset, within the accuracy the meter
// prints for it, the same for every reading, and another for another seed.
TEST(SimulatedDmmAccuracy, SystematicErrorsLieWithinTheStatedAccuracyAndFollowTheSeed)
{
    // Whole tables are compared, over all functions and ranges: equal for one seed, different for
    // another.
    const auto errors = systematicErrors(5);
    EXPECT_EQ(systematicErrors(5), errors);
    EXPECT_NE(systematicErrors(6), errors);
    for (const Function function : {Function::DcVoltage, Function::DcCurrent}) {
        for (const double range : measuringRanges(function)) {
            SCOPED_TRACE(range);
            const SystematicError error = errors.at({function, range});
            const Accuracy stated = accuracy(function, range);
            // The gain error is bounded by the share of the reading and the offset by the share of
            // the range. A stated 5 ppm of range, for example, would allow 50 uV on the 10 V
            // range.
            EXPECT_LE(std::fabs(error.gain), stated.readingPpm * 1e-6);
            EXPECT_LE(std::fabs(error.offset), stated.rangePpm * 1e-6 * range);
            // The bounds above would also accept a meter without any error, so this makes sure
            // that each range has one.
            EXPECT_NE(error.gain, 0);
        }
    }
}

} // namespace
