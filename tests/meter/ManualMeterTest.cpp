// Readings typed by a person: what is taken, what is refused, and the prompt they answer.
#include "ManualMeter.h"
#include "OpenMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using meter::Function;

// Follows a typed reading from the single line to the whole dialogue. parseTypedReading turns a
// line into volts or amperes or gives a reason, farFromExpected judges the value, and
// terminalReadings combines both with the prompt and asks again until it can return a reading.
// String streams stand in for the terminal, so the tests can fix both the questions and the
// answers. The ManualMeter tests then reach the same dialogue through openMeter and the general
// Meter interface.
struct TypedCase {
    const char *typed;
    Function function;
    double value; // [V or A]; NaN: refused
    const char *error = "";
};

class TypedReadings : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedReadings, AreTakenInTheirUnitOrRefusedWithAReason)
{
    const TypedCase &c = GetParam();
    std::string error;
    const std::optional<double> value = meter::parseTypedReading(c.typed, c.function, error);
    // NaN compares unequal even to itself, so the mark for a refusal has to be tested with isnan.
    if (std::isnan(c.value)) {
        // The streamed part is evaluated only if the check fails, which is when there is a value
        // to dereference.
        EXPECT_FALSE(value) << *value;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
        // Has to be an ASSERT, as the next line dereferences the value.
        ASSERT_TRUE(value) << error;
        EXPECT_DOUBLE_EQ(*value, c.value);
    }
}

// A number without a unit is in volts for voltage but in milliamps for current, so 19.998 becomes
// 0.019998 A. A single comma counts as the decimal sign; with a point as well, as in 1,234.5, the
// line is refused rather than guessed at. Hexadecimal is not read: 0x10 is taken as 0 followed by
// the unit x10. A known unit of the wrong quantity gets a message of its own about the meter's
// setting.
INSTANTIATE_TEST_SUITE_P(
    Lines, TypedReadings,
    ::testing::Values(TypedCase{"4.9987", Function::DcVoltage, 4.9987},
                      TypedCase{"  -10.002 V \r", Function::DcVoltage, -10.002},
                      TypedCase{"1.5mV", Function::DcVoltage, 0.0015},
                      TypedCase{"-3 uv", Function::DcVoltage, -3e-6},
                      TypedCase{"1e-3", Function::DcVoltage, 0.001},
                      TypedCase{"19.998", Function::DcCurrent, 0.019998},
                      TypedCase{"19.998 mA", Function::DcCurrent, 0.019998},
                      TypedCase{"0.004 A", Function::DcCurrent, 0.004},
                      // A decimal comma, as many meters and keyboards write it.
                      TypedCase{"0,0399", Function::DcVoltage, 0.0399},
                      TypedCase{"-0,5 V", Function::DcVoltage, -0.5},
                      TypedCase{",5", Function::DcVoltage, 0.5},
                      TypedCase{"4,0012", Function::DcCurrent, 0.0040012},
                      TypedCase{"+4.9987", Function::DcVoltage, 4.9987},
                      TypedCase{"1,234.5", Function::DcVoltage, NAN, "is not a reading"},
                      TypedCase{"1.2.3", Function::DcVoltage, NAN, "is not a reading"},
                      TypedCase{"+-5", Function::DcVoltage, NAN, "is not a reading"},
                      TypedCase{"0x10", Function::DcVoltage, NAN, "\"x10\" is not a unit"},
                      TypedCase{"", Function::DcVoltage, NAN, "is not a reading"},
                      TypedCase{"abc", Function::DcVoltage, NAN, "is not a reading"},
                      TypedCase{"nan", Function::DcVoltage, NAN, "is not a reading"},
                      TypedCase{"inf", Function::DcVoltage, NAN, "is not a reading"},
                      TypedCase{"5 volts", Function::DcVoltage, NAN, "\"volts\" is not a unit"},
                      TypedCase{"5 mA", Function::DcVoltage, NAN, "should be on voltage"},
                      TypedCase{"5 V", Function::DcCurrent, NAN, "should be on current"}));

TEST(ManualMeter, PromptsUntilAReadingAndStopsAtTheEndOfInput)
{
    // An empty line, a word and a good reading, after which the input ends.
    std::istringstream in("\nfive\n  5.0012\n");
    std::ostringstream out;
    meter::MeterOptions options;
    options.manualReadings = meter::terminalReadings(in, out);
    const std::unique_ptr<meter::Meter> manual = meter::openMeter("manual", options);
    EXPECT_EQ(manual->identity(), "manual entry");
    manual->configure(Function::DcVoltage, 10, 1);
    EXPECT_TRUE(manual->errors().empty());
    const meter::ReadingRequest request{"channel 3 (output 4)", 5.0, Function::DcVoltage};
    EXPECT_DOUBLE_EQ(manual->read(request, std::chrono::milliseconds(1)), 5.0012);
    // Each refused line brings its reason and then the full prompt again, so three typed lines
    // show the prompt three times.
    const std::string prompt = "Put the probe on channel 3 (output 4) and type the reading in V (about 5.0000 V): ";
    EXPECT_EQ(out.str(), prompt + "\"\" is not a reading; type a number such as 4.9987 (V)\n" + prompt +
                             "\"five\" is not a reading; type a number such as 4.9987 (V)\n" + prompt);
    // The input is used up. read has to throw here, because asking again would never end.
    EXPECT_THROW(manual->read(request, std::chrono::milliseconds(1)), meter::MeterError);
}

struct FarCase {
    double typed;    // [V or A]
    double expected; // [V or A]
    Function function;
    bool far;
};

class FarReadings : public ::testing::TestWithParam<FarCase> {};

// A slip of the finger lands far from the expected value; an output off by its trims, its
// range switches or a reversed lead does not, or is typed twice.
TEST_P(FarReadings, AreTheOnesASlipGives)
{
    const FarCase &c = GetParam();
    EXPECT_EQ(meter::farFromExpected(c.typed, {"channel 0", c.expected, c.function}), c.far);
}

// The limit cannot be a pure share of the expected value, or at 0 V each reading would be far:
// there 0.31 V passes and 0.6 V does not. At 5 V a reading of 4.37 passes, while a slipped decimal
// point, 0.5 or 49.807, is caught. The current rows do the same around 4 and 20 mA, given in
// amperes.
INSTANTIATE_TEST_SUITE_P(
    Slips, FarReadings,
    ::testing::Values(FarCase{49.807, 5.0, Function::DcVoltage, true}, FarCase{0.5, 5.0, Function::DcVoltage, true},
                      FarCase{4.37, 5.0, Function::DcVoltage, false}, FarCase{-10.62, -10, Function::DcVoltage, false},
                      FarCase{0.31, 0, Function::DcVoltage, false}, FarCase{0.6, 0, Function::DcVoltage, true},
                      FarCase{-25.0, -2.5, Function::DcVoltage, true}, FarCase{0.0045, 0.004, Function::DcCurrent, false},
                      FarCase{0.040, 0.004, Function::DcCurrent, true}, FarCase{0.0200, 0.020, Function::DcCurrent, false},
                      FarCase{0.0020, 0.020, Function::DcCurrent, true}));

// typed holds all the lines the person enters, one after another.
struct RetypeCase {
    const char *typed;
    double taken; // [V]
    int asked;    // times the reading is asked for again as far off
};

class FarReadingTyped : public ::testing::TestWithParam<RetypeCase> {};

TEST_P(FarReadingTyped, IsAskedForAgainAndKeptWhenTypedTwice)
{
    const RetypeCase &c = GetParam();
    std::istringstream in(c.typed);
    std::ostringstream out;
    const meter::ReadingSource readings = meter::terminalReadings(in, out);
    EXPECT_DOUBLE_EQ(readings({"channel 3", 5.0, Function::DcVoltage}), c.taken);
    const std::string again = " is far from the 5.0000 V expected: check the meter and type the reading again (the "
                              "same value again keeps it): ";
    size_t asked = 0;
    // Searching on from one past the last match counts each time the question was put.
    for (size_t at = out.str().find(again); at != std::string::npos; at = out.str().find(again, at + 1))
        ++asked;
    EXPECT_EQ(asked, size_t(c.asked)) << out.str();
    // The typed value is repeated with four decimals and its unit, so the person sees what was
    // understood.
    EXPECT_NE(out.str().find("49.8070 V" + again), std::string::npos) << out.str();
}

// Only the last far value counts as typed before. In the third row 49.807, 0.5 and 49.807 each
// differ from the one before, so the question comes three times until 4.9807 is near enough. In
// the fourth, "five" is not a reading and does not clear the 49.807 before it, so typing that
// again keeps it.
INSTANTIATE_TEST_SUITE_P(Typed, FarReadingTyped,
                         ::testing::Values(RetypeCase{"49.807\n4,9807\n", 4.9807, 1},
                                           RetypeCase{"49.807\n49,807 V\n", 49.807, 1},
                                           RetypeCase{"49.807\n0.5\n49.807\n4.9807\n", 4.9807, 3},
                                           RetypeCase{"49.807\nfive\n49.807\n", 49.807, 1}));

TEST(ManualMeter, PromptsForCurrentInMilliamps)
{
    // The request holds amperes; the prompt multiplies by 1000, so 0.02 is shown as 20.0000 mA.
    EXPECT_EQ(meter::readingPrompt({"channel 0 (output 1)", 0.02, Function::DcCurrent}),
              "Put the probe on channel 0 (output 1) and type the reading in mA (about 20.0000 mA): ");
}

TEST(ManualMeter, HasNoScannerAndNeedsAPlaceForReadings)
{
    // With no source of readings in the options, opening fails at once and not only at the first
    // reading.
    EXPECT_THROW(meter::openMeter("manual", {}), meter::MeterError);
    // Built directly with a source of its own, so the exception below can come only from
    // closeChannel: a person moves the probe, and there is no scanner to switch.
    meter::ManualMeter manual([](const meter::ReadingRequest &) { return 0.0; });
    EXPECT_THROW(manual.closeChannel(101), meter::MeterError);
}

} // namespace
