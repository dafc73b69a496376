// The arithmetic of the trim search and the diagnoses, on lines made up for the case.
#include "Ranges.h"
#include "TrimSearch.h"
#include "ValueText.h"

#include <gtest/gtest.h>

using namespace autocal;

namespace {

// Trims move in steps of 16 words, so the choice turns 8 words above each: 2055.9 still goes down
// to 2048, 2056.1 goes up to 2064. nearestTrim() does not clamp: -8.1 gives -16, which
// inTrimRange() then refuses.
TEST(TrimSearch, NearestTrimRoundsToWholeTrimSteps)
{
    EXPECT_EQ(nearestTrim(2047.9), 2048);
    EXPECT_EQ(nearestTrim(2055.9), 2048);
    EXPECT_EQ(nearestTrim(2056.1), 2064);
    EXPECT_EQ(nearestTrim(-7.9), 0);
    EXPECT_EQ(nearestTrim(-8.1), -16);
    // Each scale has 256 trims: 0 to 255 * 16 = 4080 at minimum scale, 61440 to 65520 at full
    // scale. Each refused word lies one step past an end.
    EXPECT_TRUE(inTrimRange(cmMinScale, 4080));
    EXPECT_FALSE(inTrimRange(cmMinScale, 4096));
    EXPECT_FALSE(inTrimRange(cmMinScale, -16));
    EXPECT_TRUE(inTrimRange(cmFullScale, 61440));
    EXPECT_FALSE(inTrimRange(cmFullScale, 61424));
    EXPECT_FALSE(inTrimRange(cmFullScale, 65536));
}

TEST(TrimSearch, TwoPointsGiveTheWordOfATarget)
{
    // +/-10V with its anchors at 1600 and 63040: 20 V over 61440 words.
    const double slope = 20.0 / 61440;
    // The points lie outside the anchors, at about -10.488 V and 10.638 V, so the checks at 1600
    // and 63040 ask the line for words it was not built from.
    const Line line = lineThrough({100, -10 + slope * (100 - 1600)}, {65000, -10 + slope * (65000 - 1600)});
    EXPECT_NEAR(line.slope, slope, 1e-12);
    EXPECT_NEAR(line.wordFor(-10), 1600, 1e-6);
    EXPECT_NEAR(line.wordFor(10), 63040, 1e-6);
    EXPECT_NEAR(line.valueAt(63040), 10, 1e-9);
}

struct LineCase {
    const char *name;
    int range;
    double atMin;  // output at the nominal minimum-scale word
    double atFull; // output at the nominal full-scale word
    const char *diagnosis; // a phrase of it; nullptr when the line is plausible
    // gtest finds this by argument-dependent lookup and prints the case's name in place of the
    // struct's bytes.
    friend void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }
};

class LineDiagnosis : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineDiagnosis, NamesTheLikelyCause)
{
    const LineCase &c = GetParam();
    const Line line = lineThrough({NominalMinWord, c.atMin}, {NominalFullWord, c.atFull});
    const std::optional<std::string> diagnosis = diagnoseLine(7, c.range, line);
    if (!c.diagnosis) {
        // The message is built only when the check fails, which is when diagnosis holds a text to
        // dereference.
        EXPECT_FALSE(diagnosis) << *diagnosis;
        return;
    }
    ASSERT_TRUE(diagnosis);
    // rfind() from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(diagnosis->rfind("Channel 7: ", 0), 0u) << *diagnosis;
    EXPECT_NE(diagnosis->find(c.diagnosis), std::string::npos) << *diagnosis;
}

// Case names become part of the test names: unique, and only letters, digits and underscores. A
// meter that reads 0 at both ends of the current range is as flat as a stuck output, yet the
// advice must be to set DC current, so that cause has to win over the general one.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineDiagnosis,
    ::testing::Values(LineCase{"good", 5, -10.02, 9.97, nullptr},
                      // Offset and gain a little beyond what the trims correct are still the
                      // trims' business: the search says the target is out of reach.
                      LineCase{"offset_near_edge", 0, 0.4, 5.4, nullptr},
                      LineCase{"good_current", 6, 4.1, 19.8, nullptr},
                      LineCase{"stuck", 5, 0.001, 0.0012, "does not change with the output word"},
                      LineCase{"voltage_meter_on_current", 6, 0.0, 0.0, "set it to DC current"},
                      LineCase{"reversed", 3, 5.0, -5.0, "meter leads are probably reversed"},
                      LineCase{"reversed_unipolar", 0, 0.0, -5.0, "swap HI and LO"},
                      LineCase{"switches_0_10V", 5, 0.0, 10.0, "swings as in 0-10V"},
                      LineCase{"switches_pm2V5", 0, -2.5, 2.5, "swings as in +/-2.5V"},
                      LineCase{"switches_unknown", 2, 3.0, 7.0, "range switches are probably not set"}),
    [](const auto &info) { return std::string(info.param.name); });

struct PreviousCase {
    const char *name;
    int range;
    double atMin, atFull; // this channel's readings
    double previous;      // the last reading on channel 6
    bool scanner;
    const char *diagnosis; // a phrase of it; nullptr: none
    friend void PrintTo(const PreviousCase &c, std::ostream *os) { *os << c.name; }
};

class SameAsPrevious : public ::testing::TestWithParam<PreviousCase> {};

TEST_P(SameAsPrevious, SaysTheProbeOrScannerStayed)
{
    const PreviousCase &c = GetParam();
    const auto diagnosis = diagnoseSameAsPrevious(7, c.range, c.atMin, c.atFull, {6, c.previous}, c.scanner);
    if (!c.diagnosis) {
        EXPECT_FALSE(diagnosis) << *diagnosis;
        return;
    }
    ASSERT_TRUE(diagnosis);
    EXPECT_EQ(diagnosis->rfind("Channel 7: both readings (", 0), 0u) << *diagnosis;
    EXPECT_NE(diagnosis->find(c.diagnosis), std::string::npos) << *diagnosis;
}

INSTANTIATE_TEST_SUITE_P(
    Readings, SameAsPrevious,
    ::testing::Values(
        PreviousCase{"probe_stayed", 5, 10.0012, 10.0013, 10.0012, false,
                     "(10.0012 V at minimum scale, 10.0013 V at full scale) are what channel 6 puts out (10.0012 V). "
                     "The probe was probably not moved: put it on channel 7's output."},
        PreviousCase{"typed_the_same", 0, 4.99, 4.99, 4.99, false, "The probe was probably not moved"},
        PreviousCase{"scanner_stuck", 6, 20.001, 20.002, 20.0, true,
                     "The scanner probably did not switch to scanner channel 108"},
        PreviousCase{"working_channel", 5, -10.02, 9.97, 9.97, false, nullptr},
        PreviousCase{"dead_channel", 5, 0.001, 0.0012, 9.97, false, nullptr},
        PreviousCase{"near_but_not_the_same", 5, 9.90, 9.91, 9.97, false, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TrimSearch, OutsideTrimRangeNamesTheWordAndTheStep)
{
    // 65600 lies 80 words, or five trim steps, past the last full-scale trim. The 20.0000 mA is
    // not passed in: it follows from range 6 and the mode.
    const std::string text = outsideTrimRange(2, 6, cmFullScale, 65600.4);
    EXPECT_NE(text.find("Channel 2: 20.0000 mA needs output word 65600, outside the full-scale trim range 61440 to 65520"),
              std::string::npos)
        << text;
}

struct OverloadCase {
    const char *name;
    int range;
    double target;     // [V or mA]
    double meterRange; // [V or mA]
    const char *blamed;
};

class Overload : public ::testing::TestWithParam<OverloadCase> {};

TEST_P(Overload, BlamesTheMetersRangeOnlyNearItsFullScale)
{
    const OverloadCase &c = GetParam();
    const std::string text = overloaded(3, c.range, 63000, c.target, c.meterRange);
    EXPECT_EQ(text.rfind("Channel 3: the meter shows overload at output word 63000", 0), 0u) << text;
    EXPECT_NE(text.find(c.blamed), std::string::npos) << text;
    const bool meterBlamed = text.find("full scale of the meter's") != std::string::npos;
    // On two bools EXPECT_NE is an exclusive or: the text must blame the meter's range or the
    // range switches, not both and not neither.
    EXPECT_NE(meterBlamed, text.find("range switches") != std::string::npos) << text;
}

// The target counts by its size, so -10 V on the 10 V range blames the meter just as 10 V does.
// With 5 V on the 10 V range the meter has room to spare, and the switches are blamed.
INSTANTIATE_TEST_SUITE_P(
    Targets, Overload,
    ::testing::Values(OverloadCase{"full_scale_of_10V", 2, 10, 10, "the meter's 10 V range"},
                      OverloadCase{"minimum_of_pm10V", 5, -10, 10, "the meter's 10 V range"},
                      OverloadCase{"full_scale_of_20mA", 6, 20, 20, "the meter's 20 mA range"},
                      OverloadCase{"zero_of_0_2V5", 1, 0, 2.5, "range-switch diagram for 0-2.5V"},
                      OverloadCase{"well_inside_a_larger_range", 0, 5, 10, "range-switch diagram for 0-5V"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The sign goes by the rounded value: -0.00001 becomes zero at four decimals and loses it,
// -0.00006 becomes -0.0001 and keeps it. The range picks the unit, V for 5 and mA for 6.
TEST(TrimSearch, ValuesShowWithTheirUnitAndNoNegativeZero)
{
    EXPECT_EQ(formatValue(-0.00001, 5), "0.0000 V");
    EXPECT_EQ(formatValue(-0.00006, 5), "-0.0001 V");
    EXPECT_EQ(formatValue(19.99996, 6), "20.0000 mA");
    EXPECT_EQ(formatValue(-10.0023, 5), "-10.0023 V");
}

} // namespace
