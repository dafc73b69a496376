// Readings typed by a person: what is taken, what is refused, and the prompt they answer.
#include "ManualMeter.h"
#include "OpenMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using meter::Function;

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
    if (std::isnan(c.value)) {
        EXPECT_FALSE(value) << *value;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
        ASSERT_TRUE(value) << error;
        EXPECT_DOUBLE_EQ(*value, c.value);
    }
}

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
                      TypedCase{"", Function::DcVoltage, NAN, "is not a reading"},
                      TypedCase{"abc", Function::DcVoltage, NAN, "is not a reading"},
                      TypedCase{"nan", Function::DcVoltage, NAN, "is not a reading"},
                      TypedCase{"inf", Function::DcVoltage, NAN, "is not a reading"},
                      TypedCase{"5 volts", Function::DcVoltage, NAN, "\"volts\" is not a unit"},
                      TypedCase{"5 mA", Function::DcVoltage, NAN, "should be on voltage"},
                      TypedCase{"5 V", Function::DcCurrent, NAN, "should be on current"}));

TEST(ManualMeter, PromptsUntilAReadingAndStopsAtTheEndOfInput)
{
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
    const std::string prompt = "Put the probe on channel 3 (output 4) and type the reading in V (about 5.0000 V): ";
    EXPECT_EQ(out.str(), prompt + "\"\" is not a reading; type a number such as 4.9987 (V)\n" + prompt +
                             "\"five\" is not a reading; type a number such as 4.9987 (V)\n" + prompt);
    EXPECT_THROW(manual->read(request, std::chrono::milliseconds(1)), meter::MeterError);
}

TEST(ManualMeter, PromptsForCurrentInMilliamps)
{
    EXPECT_EQ(meter::readingPrompt({"channel 0 (output 1)", 0.02, Function::DcCurrent}),
              "Put the probe on channel 0 (output 1) and type the reading in mA (about 20.0000 mA): ");
}

TEST(ManualMeter, HasNoScannerAndNeedsAPlaceForReadings)
{
    EXPECT_THROW(meter::openMeter("manual", {}), meter::MeterError);
    meter::ManualMeter manual([](const meter::ReadingRequest &) { return 0.0; });
    EXPECT_THROW(manual.closeChannel(101), meter::MeterError);
}

} // namespace
