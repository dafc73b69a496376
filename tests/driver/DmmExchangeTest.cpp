// The real veldrv-sim dmm as other people's software drives it over its raw SCPI port: what it
// answers to the commands a typical bench meter takes, and what it puts on its error queue.
#include "DmmProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string_view>

namespace {

using dmmtest::Client;
using dmmtest::DmmProcess;

// Lines sent one after another, the answers they give in order, then the error queue.
struct Exchange {
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // must be unique there and hold nothing but letters, digits or underscores.
    const char *name;
    std::vector<std::string> lines;
    std::vector<std::string> answers; // '#' stands for one reading, e.g. "#,#,#"
    // Whole queue entries, oldest first. An empty list demands that the queue holds nothing.
    std::vector<std::string> errors;
    friend void PrintTo(const Exchange &c, std::ostream *os) { *os << c.name; }
};

// Whether answer is expected, '#' standing for one reading as the meter sends it.
bool answerMatches(const std::string &answer, const std::string &expected)
{
    // Every character other than '#' has to match itself, so those with a meaning in a regular
    // expression get a backslash: "+3" becomes "\+3", and "#,#" becomes two number patterns with a
    // comma between them.
    std::string pattern;
    for (const char c : expected) {
        if (c == '#')
            pattern += "[-+][0-9]\\.[0-9]{9}E[-+][0-9]{2}";
        else
            pattern += (std::string_view(".^$|()[]{}*+?\\").find(c) == std::string_view::npos ? "" : "\\") +
                       std::string(1, c);
    }
    // regex_match has to cover the whole answer, so a third reading fails against "#,#", as does
    // stray text before or after.
    return std::regex_match(answer, std::regex(pattern));
}

// One meter for a whole suite, as a bench has one.
class DmmBench : public ::testing::Test {
protected:
    // GoogleTest runs this once for each suite, so DmmExchanges and DmmBench each get a program of
    // their own. Both use the same static members, which works because suites run one after
    // another and the first is torn down before the next starts.
    static void SetUpTestSuite()
    {
        // Port 0 lets the system choose a free port, so two runs on one machine do not collide.
        dmm = std::make_unique<DmmProcess>(std::vector<std::string>{"dmm", "--listen", "127.0.0.1:0", "--seed", "3"});
        port = dmm->port();
    }
    static void TearDownTestSuite() { dmm.reset(); }

    static std::unique_ptr<DmmProcess> dmm;
    static int port;
};

std::unique_ptr<DmmProcess> DmmBench::dmm;
int DmmBench::port = 0;

// Every exchange starts from *RST and *CLS.
class DmmExchanges : public DmmBench, public ::testing::WithParamInterface<Exchange> {};

// The lines go out without waiting, then the answers are read, and the error queue is asked last,
// since its replies come over the same connection.
TEST_P(DmmExchanges, AnswersAsABenchMeterDoes)
{
    const Exchange &c = GetParam();
    ASSERT_NE(port, 0) << "veldrv-sim dmm did not start";
    Client client(port);
    ASSERT_TRUE(client.connected());
    // The meter is shared, so settings and errors left by an earlier case must go first. Neither
    // command answers, so the first line that comes back belongs to the case.
    ASSERT_TRUE(client.send("*RST;*CLS\n"));
    for (const std::string &line : c.lines)
        ASSERT_TRUE(client.send(line + "\n"));
    // A missing answer ends the test at once, as each further wait could take the full deadline. A
    // wrong one is only noted, so the remaining answers and the error queue still get checked.
    for (const std::string &expected : c.answers) {
        const std::optional<std::string> answer = client.line();
        ASSERT_TRUE(answer) << "no answer for " << expected;
        EXPECT_TRUE(answerMatches(*answer, expected)) << *answer << " is not " << expected;
    }
    std::vector<std::string> errors;
    // Each SYST:ERR? takes one entry off the queue until the meter says it is empty or stops
    // answering. An answer too many is caught here as well: a surplus "+3" would be read as the
    // reply to the first SYST:ERR? and land in errors.
    for (std::optional<std::string> entry = client.ask("SYST:ERR?"); entry && *entry != "+0,\"No error\"";
         entry = client.ask("SYST:ERR?"))
        errors.push_back(*entry);
    // Order and number count too: UnknownHeaders needs its two equal entries, one for each bad
    // line.
    EXPECT_EQ(errors, c.errors);
}

const std::string volts10 = "+1.000000000E+01";

// Queries on one line answer on one line, joined by ';', so they make a single entry in answers;
// queries on separate lines make one each. A leading ':' starts again at the root, while a header
// without it goes on at the level of the last one: after :TRIG:COUN 5, COUN? asks for TRIG:COUN. A
// READ? gives triggers times samples, so 2 and 2 make four readings, while 2 times 50000 is
// refused with -223.
INSTANTIATE_TEST_SUITE_P(
    Commands, DmmExchanges,
    ::testing::Values(
        // Readings and the trigger system.
        Exchange{"SampleCountThreeReadings", {"SAMP:COUN 3", "SAMP:COUN?", "READ?"}, {"+3", "#,#,#"}, {}},
        Exchange{"TriggerCountTimesSampleCount", {"TRIG:COUN 2;:SAMP:COUN 2;:READ?"}, {"#,#,#,#"}, {}},
        Exchange{"BusTrigger", {"TRIG:SOUR BUS", "TRIG:SOUR?", "INIT", "*TRG", "FETC?"}, {"BUS", "#"}, {}},
        Exchange{"FetchBeforeTheBusTriggersCame",
                 {"TRIG:SOUR BUS;:TRIG:COUN 2;:SAMP:COUN 2;:INIT", "FETC?", "*TRG", "*TRG", "FETC?"},
                 {"#,#,#,#"},
                 {"-214,\"Trigger deadlock\""}},
        Exchange{"ReadWaitingForABusTrigger", {"TRIG:SOUR BUS", "READ?"}, {}, {"-214,\"Trigger deadlock\""}},
        Exchange{"BusTriggerNotInitiated", {"TRIG:SOUR BUS", "*TRG"}, {}, {"-211,\"Trigger ignored\""}},
        Exchange{"InitiatedTwice", {"TRIG:SOUR BUS;:INIT;:INIT"}, {}, {"-213,\"Init ignored\""}},
        Exchange{"AbortEndsTheWait", {"TRIG:SOUR BUS;:INIT;:ABOR;*TRG"}, {}, {"-211,\"Trigger ignored\""}},
        Exchange{"ExternalTriggerComesAtOnce", {"TRIG:SOUR EXT;:INIT;:FETC?"}, {"#"}, {}},
        Exchange{"TriggerSettingsAnswered",
                 {"trigger:source immediate;:trig:sour?;:TRIG:COUN 5;COUN?;DEL 20 ms;DEL?;DEL:AUTO?"},
                 {"IMM;+5;+2.000000000E-02;0"},
                 {}},
        Exchange{"TriggerDelayBackToAutomatic", {"TRIG:DEL 1;:TRIG:DEL:AUTO ON;:TRIG:DEL:AUTO?;:TRIG:DEL?"},
                 {"1;+0.000000000E+00"}, {}},
        Exchange{"CountLimits", {"SAMP:COUN? MIN;:SAMP:COUN? MAX;:TRIG:COUN? DEF"}, {"+1;+50000;+1"}, {}},
        Exchange{"CountBeyondItsLimit", {"SAMP:COUN 50001"}, {}, {"-222,\"Data out of range\""}},
        Exchange{"MoreReadingsThanTheMemoryHolds", {"SAMP:COUN 50000;:TRIG:COUN 2;:READ?"}, {},
                 {"-223,\"Too much data\""}},
        Exchange{"ConfigurePresetsOneReading", {"SAMP:COUN 3;:TRIG:SOUR BUS;:CONF:VOLT:DC 10;:SAMP:COUN?;:TRIG:SOUR?"},
                 {"+1;IMM"}, {}},
        // Function, range and integration time.
        Exchange{"Function", {"FUNC \"CURR:DC\"", "FUNC?", "SENS:FUNC 'VOLT'", "FUNC?"}, {"\"CURR\"", "\"VOLT\""}, {}},
        Exchange{"FunctionTheMeterLacks", {"FUNC \"RES\""}, {}, {"-224,\"Illegal parameter value\""}},
        Exchange{"FunctionWithoutQuotes", {"FUNC VOLT"}, {}, {"-104,\"Data type error\""}},
        Exchange{"FixedRange", {"VOLT:DC:RANG 10", "VOLT:DC:RANG?", "VOLT:DC:RANG:AUTO?"}, {volts10, "0"}, {}},
        Exchange{"RangeRoundsUpFromMillivolts", {"VOLT:DC:RANG 150 mV;RANG?"}, {"+1.000000000E+00"}, {}},
        Exchange{"RangeExactlyInMillivolts", {"VOLT:DC:RANG 100mV;RANG?"}, {"+1.000000000E-01"}, {}},
        Exchange{"CurrentRangeInMilliamperes", {"CURR:DC:RANG 10 mA;RANG?"}, {"+1.000000000E-02"}, {}},
        Exchange{"RangeInTheWrongUnit", {"CURR:DC:RANG 10 V"}, {}, {"-131,\"Invalid suffix\""}},
        Exchange{"AutoRangeOnAgain", {"VOLT:RANG 10;RANG:AUTO ON;AUTO?"}, {"1"}, {}},
        Exchange{"AutoRangeOffKeepsTheRange", {"VOLT:RANG 10;RANG:AUTO OFF;:VOLT:RANG?"}, {volts10}, {}},
        Exchange{"DefaultRangeIsAutoRange", {"VOLT:DC:RANG 10;RANG DEF;RANG:AUTO?"}, {"1"}, {}},
        Exchange{"ConfigureDefaultIsAutoRange", {"CONF:VOLT:DC DEF;:VOLT:DC:RANG:AUTO?"}, {"1"}, {}},
        Exchange{"RangeLimits", {"VOLT:DC:RANG? MIN;RANG? MAX;:CURR:DC:RANG? MAX"},
                 {"+1.000000000E-01;+1.000000000E+03;+3.000000000E+00"}, {}},
        Exchange{"ConfigureWithUnits", {"CONF:VOLT:DC 10 V", "CONF?"}, {"\"VOLT " + volts10 + ",+1.000000000E-05\""}, {}},
        Exchange{"ConfigureCurrentWithResolution", {"CONF:CURR:DC 100 mA,1 uA;:CONF?"},
                 {"\"CURR +1.000000000E-01,+1.000000000E-07\""}, {}},
        // Auto range reports the range it measured on: an open input reads on the smallest.
        Exchange{"ConfigurationOnAutoRange", {"SIM:PROB NONE;:CONF:VOLT:DC AUTO;:READ?;:CONF?;:SIM:PROB 0"},
                 {"#;\"VOLT +1.000000000E-01,+1.000000000E-07\""}, {}},
        Exchange{"NplcLimits", {"VOLT:DC:NPLC? MIN;NPLC? MAX;NPLC? DEF"},
                 {"+2.000000000E-02;+1.000000000E+02;+1.000000000E+01"}, {}},
        Exchange{"NplcTakesNoUnit", {"VOLT:DC:NPLC 1 V"}, {}, {"-138,\"Suffix not allowed\""}},
        Exchange{"LimitQueryOfSomethingElse", {"VOLT:DC:NPLC? 1"}, {}, {"-104,\"Data type error\""}},
        Exchange{"AutoZero", {"ZERO:AUTO OFF;AUTO?", "SENS:ZERO:AUTO 1;:ZERO:AUTO?", "ZERO:AUTO ONCE;AUTO?"},
                 {"0", "1", "0"}, {}},
        Exchange{"AutoZeroNeitherOnNorOff", {"ZERO:AUTO MAYBE"}, {}, {"-224,\"Illegal parameter value\""}},
        Exchange{"InputImpedance", {"VOLT:DC:IMP:AUTO?", "VOLT:DC:IMP:AUTO ON;AUTO?"}, {"0", "1"}, {}},
        // System, display and format.
        Exchange{"RemoteAndLocal", {"SYST:REM;:SYST:LOC;*OPC?"}, {"1"}, {}},
        Exchange{"DisplayOff", {"DISP OFF;DISP?"}, {"0"}, {}},
        Exchange{"DisplayTextWithSeparators", {"DISP:TEXT 'HI, \"YOU\"; OK';TEXT?"}, {"\"HI, \"\"YOU\"\"; OK\""}, {}},
        Exchange{"DisplayTextCleared", {"DISP:TEXT \"X\";:DISP:TEXT:CLE;:DISP:TEXT?"}, {"\"\""}, {}},
        Exchange{"DisplayTextTooLong", {"DISP:TEXT \"" + std::string(41, 'X') + "\""}, {}, {"-223,\"Too much data\""}},
        Exchange{"DisplayTextUnterminated", {"DISP:TEXT \"ABC"}, {}, {"-151,\"Invalid string data\""}},
        Exchange{"FormatAscii", {"FORM:DATA ASC;:FORM?"}, {"ASC"}, {}},
        Exchange{"FormatBinary", {"FORM REAL"}, {}, {"-224,\"Illegal parameter value\""}},
        Exchange{"LongFormsAnyCase", {"SENSE:VOLTAGE:DC:RANGE:AUTO OFF;:volt:rang:auto?;:TRIGGER:SOURCE BUS;SOURCE?"},
                 {"0;BUS"}, {}},
        Exchange{"UnknownHeaders", {"TRIG:SLOP POS", "VOLT:AC:RANG 1"}, {},
                 {"-113,\"Undefined header\"", "-113,\"Undefined header\""}}),
    [](const auto &info) { return std::string(info.param.name); });

// A client that sends its last query and shuts its sending side still gets the answer, also
// one that takes seconds, then the meter hangs up; a last line without its end counts as ended.
TEST_F(DmmBench, AnswersAClientThatHalfClosed)
{
    ASSERT_NE(port, 0) << "veldrv-sim dmm did not start";
    // The second case averages over 100 power line cycles, 2 seconds at 50 Hz, so the hang-up must
    // not overtake the reading. The third has no line end; with no '#' in it, its answer has to
    // match to the letter.
    const std::pair<std::string, std::string> cases[] = {
        {"READ?\n", "#"},
        {"*RST;VOLT:DC:NPLC 100;:READ?\n", "#"},
        {"*IDN?", "veldrv-sim,Simulated DMM,SIM000003,1.0"},
    };
    for (const auto &[sent, expected] : cases) {
        SCOPED_TRACE(sent);
        Client client(port);
        ASSERT_TRUE(client.send(sent));
        client.shutdownSending();
        const std::optional<std::string> answer = client.line();
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answerMatches(*answer, expected)) << *answer;
        // Has to follow the reading of the answer, because closedByServer() throws away the lines
        // it reads while waiting.
        EXPECT_TRUE(client.closedByServer());
    }
}

} // namespace
