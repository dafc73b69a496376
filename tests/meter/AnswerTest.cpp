// What meters send, read as text: line ends of every kind, readings with and without a unit,
// answers to *IDN? and CONF?.
#include "ScpiMeter.h"
#include "Transport.h"

#include <gtest/gtest.h>

namespace {

// Checks the text side of talking to a meter in tables of input and expected result. LineBuffer
// comes first, since it cuts the incoming bytes into the answers; parseReading, parseConfiguration
// and isIdentity then each judge one whole answer. The two parsers return an empty optional for an
// answer they refuse, so refusals sit in the same tables as the values.
struct LineCase {
    const char *name;
    std::vector<std::string> pieces; // as they arrive, one after another
    std::vector<std::string> lines;  // taken after all of them
    friend void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }
};

class LineEnds : public ::testing::TestWithParam<LineCase> {};

// Lines are taken after every piece, as a transport does while the answer comes in.
TEST_P(LineEnds, EndALineWhateverTheMeterSends)
{
    // One buffer for all pieces, because it has to remember an unfinished line, and a carriage
    // return just seen, from one piece to the next.
    meter::LineBuffer buffer;
    std::vector<std::string> lines;
    for (const std::string &piece : GetParam().pieces) {
        buffer.append(piece.data(), piece.size());
        // A piece may complete several lines, so they are taken until none is left. An empty line
        // is still a value and does not end the loop.
        while (std::optional<std::string> line = buffer.takeLine())
            lines.push_back(*line);
    }
    EXPECT_EQ(lines, GetParam().lines);
}

// A carriage return ends the line at once, without waiting for a line feed that may not come. If
// one does follow, even in a later piece, it belongs to the same end: "1\r", "\n2\r", "\n" gives 1
// and 2 with no empty line between.
INSTANTIATE_TEST_SUITE_P(
    Streams, LineEnds,
    ::testing::Values(LineCase{"LineFeed", {"1\n2\n"}, {"1", "2"}},
                      LineCase{"CarriageReturnLineFeed", {"1\r\n2\r\n"}, {"1", "2"}},
                      LineCase{"CarriageReturnAlone", {"1\r2\r"}, {"1", "2"}},
                      LineCase{"CarriageReturnAndLineFeedApart", {"1\r", "\n2\r", "\n"}, {"1", "2"}},
                      LineCase{"CarriageReturnThenTheNextAnswer", {"1\r", "2\r"}, {"1", "2"}},
                      LineCase{"NoEndYet", {"+1.2", "5E+00"}, {}},
                      LineCase{"EndInPieces", {"+1.2", "5E+00", "\r", "\n"}, {"+1.25E+00"}},
                      LineCase{"EmptyAnswer", {"\n"}, {""}}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReadingCase {
    const char *answer;
    std::optional<double> value;
};

class Readings : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(Readings, AreNumbersWithAnOptionalUnit)
{
    // An empty optional equals only another empty one, so a refused answer cannot pass as 0.
    // Numbers are compared exactly.
    EXPECT_EQ(meter::parseReading(GetParam().answer), GetParam().value) << GetParam().answer;
}

// One unit of volts or amperes may follow the number, in either case and with or without a space;
// a second unit, a second number or another unit refuses the answer. The words nan and inf are
// refused although strtod would take them. The overload value 9.9E+37 is still a number here.
INSTANTIATE_TEST_SUITE_P(
    Answers, Readings,
    ::testing::Values(ReadingCase{"+4.99998710E+00", 4.9999871}, ReadingCase{" -2.5E-03 ", -2.5e-3},
                      ReadingCase{"+1.00000000E+00VDC", 1.0}, ReadingCase{"-2.5E-03 ADC", -2.5e-3},
                      ReadingCase{"+1.0E+00 V", 1.0}, ReadingCase{"1.5vdc", 1.5}, ReadingCase{"+9.9E+37", 9.9e37},
                      ReadingCase{"", std::nullopt}, ReadingCase{"VDC", std::nullopt},
                      ReadingCase{"OVERLOAD", std::nullopt}, ReadingCase{"1.0 OHM", std::nullopt},
                      ReadingCase{"1.0,2.0", std::nullopt}, ReadingCase{"1.0 V V", std::nullopt},
                      ReadingCase{"nan", std::nullopt}, ReadingCase{"inf", std::nullopt}));

struct ConfigurationCase {
    const char *answer;
    std::optional<meter::Configuration> configuration;
};

class Configurations : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(Configurations, NameTheFunctionAndTheRangeMeasuredOn)
{
    EXPECT_EQ(meter::parseConfiguration(GetParam().answer), GetParam().configuration) << GetParam().answer;
}

constexpr auto Volt = meter::Function::DcVoltage;
constexpr auto Curr = meter::Function::DcCurrent;

// The first number is the range and the one after the comma is dropped: "VOLT +1.0E+01,+1.0E-05"
// means DC voltage on the 10 V range. Quotes, outer spaces, lower case and :DC make no difference.
// A range of 0, DEF or 9.9E+37 is refused, as are AC and resistance, since none of them names a
// usable DC range.
INSTANTIATE_TEST_SUITE_P(
    Answers, Configurations,
    ::testing::Values(ConfigurationCase{"\"VOLT +1.000000000E+01,+1.000000000E-05\"", meter::Configuration{Volt, 10}},
                      ConfigurationCase{"VOLT +1.000000000E+01,+1.000000000E-05", meter::Configuration{Volt, 10}},
                      ConfigurationCase{" \"CURR +1.000000000E-01,+3.000000000E-07\" ", meter::Configuration{Curr, 0.1}},
                      ConfigurationCase{"\"VOLT:DC 1.0E+02\"", meter::Configuration{Volt, 100}},
                      ConfigurationCase{"\"curr:dc 1E-2,1E-7\"", meter::Configuration{Curr, 0.01}},
                      ConfigurationCase{"", std::nullopt}, ConfigurationCase{"\"\"", std::nullopt},
                      ConfigurationCase{"\"VOLT\"", std::nullopt}, ConfigurationCase{"\"RES +1.0E+03,+1.0E-03\"", std::nullopt},
                      ConfigurationCase{"\"VOLT:AC +1.0E+01,+1.0E-05\"", std::nullopt},
                      ConfigurationCase{"\"VOLT DEF,DEF\"", std::nullopt}, ConfigurationCase{"\"VOLT 0,1E-5\"", std::nullopt},
                      ConfigurationCase{"\"VOLT +9.9E+37,+1.0E-05\"", std::nullopt},
                      ConfigurationCase{"1", std::nullopt}));

TEST(Identity, HasTheFourFieldsOfIeee4882)
{
    EXPECT_TRUE(meter::isIdentity("veldrv-sim,Simulated DMM,0,1.0"));
    // A field may be empty, as the third is here; what counts is that there are three commas.
    EXPECT_TRUE(meter::isIdentity("MAKER,MODEL 1,,01.02-03"));
    // Greetings of other network services that might answer on the port, too few and too many
    // fields, and a control character in the last field.
    for (const char *answer : {"", "SSH-2.0-OpenSSH_9.2p1", "HTTP/1.1 400 Bad Request", "a,b,c", "a,b,c,d,e",
                               "a,b,c,\x01"})
        EXPECT_FALSE(meter::isIdentity(answer)) << answer;
}

} // namespace
