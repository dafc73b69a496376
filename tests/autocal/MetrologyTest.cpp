// The metrology of a run as plain functions: test limits from the default table, the lab's file
// and --limit; the uncertainty budget of a point against hand-computed figures; the decision
// rule at and around both guard points; and the judgement of a run's readings.
#include "Contains.h"
#include "DecisionRule.h"
#include "Ranges.h"
#include "RunJudgement.h"
#include "TestLimit.h"
#include "Uncertainty.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace {

using autocal::LimitSource;
using autocal::Phase;
using autocal::Step;
using autocal::Verdict;

// --- Limits ---------------------------------------------------------------------------------

TEST(TestLimit, DefaultIsOneTrimStepOfTheSpan)
{
    // 16 of the 65536 words of each range's span.
    const double expected[cardmodel::rangeCount] = {5.0 / 4096, 2.5 / 4096, 10.0 / 4096, 10.0 / 4096,
                                                    5.0 / 4096, 20.0 / 4096, 16.0 / 4096};
    for (int range = 0; range < cardmodel::rangeCount; ++range)
        EXPECT_DOUBLE_EQ(autocal::defaultLimit(range), expected[range]) << cardmodel::rangeText(range);
    EXPECT_NEAR(autocal::defaultLimit(5), 4.883e-3, 1e-6);
}

class LimitFile : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string &text)
    {
        const std::filesystem::path file = m_dir.filePath(QStringLiteral("limits.conf")).toStdString();
        std::ofstream(file) << text;
        return file;
    }
    QTemporaryDir m_dir;
};

TEST_F(LimitFile, RunLimitBeatsTheModelsLineWhichBeatsStarWhichBeatsTheDefault)
{
    const auto file = write("# the lab's limits\n"
                            "\n"
                            "*          4-20mA  0.016\n"
                            "Vantor-16  +/-10V  0.002   \n"
                            "*          +/-10V  .004\n");
    EXPECT_EQ(autocal::limitFor("Vantor-16", 5, 0.01, file), (autocal::TestLimit{0.01, LimitSource::Run, {}}));
    EXPECT_EQ(autocal::limitFor("Vantor-16", 5, std::nullopt, file),
              (autocal::TestLimit{0.002, LimitSource::LabFile, file.string()}));
    EXPECT_EQ(autocal::limitFor("Vantor-8", 5, std::nullopt, file),
              (autocal::TestLimit{0.004, LimitSource::LabFile, file.string()}));
    EXPECT_EQ(autocal::limitFor("Sebrin-8", 6, std::nullopt, file),
              (autocal::TestLimit{0.016, LimitSource::LabFile, file.string()}));
    EXPECT_EQ(autocal::limitFor("Vantor-16", 0, std::nullopt, file),
              (autocal::TestLimit{autocal::defaultLimit(0), LimitSource::Default, {}}));
    // No file at all: the default, and nothing is created.
    const auto none = file.parent_path() / "none.conf";
    EXPECT_EQ(autocal::limitFor("Vantor-16", 5, std::nullopt, none).source, LimitSource::Default);
    EXPECT_FALSE(std::filesystem::exists(none));
}

struct BadLine {
    const char *text;
    int line;
    const char *says;
};

class BadLimitLine : public LimitFile, public ::testing::WithParamInterface<BadLine> {};

// A bad line is refused even when the run asks for another range: the table is the lab's
// statement and must be right as a whole.
TEST_P(BadLimitLine, IsRefusedNamingTheFileAndTheLine)
{
    const auto file = write(GetParam().text);
    try {
        autocal::limitFor("Vantor-16", 0, std::nullopt, file);
        ADD_FAILURE() << "no error";
    } catch (const autocal::LimitError &error) {
        const std::string message = error.what();
        EXPECT_TRUE(contains(message, file.string() + " line " + std::to_string(GetParam().line) + ": ")) << message;
        EXPECT_TRUE(contains(message, GetParam().says)) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadLimitLine,
    ::testing::Values(BadLine{"* +/-10V\n", 1, "is not MODEL RANGE LIMIT"},
                      BadLine{"# ok\n* +/-10V 0.004 mV 2\n", 2, "is not MODEL RANGE LIMIT"},
                      BadLine{"Vantor-61 +/-10V 4mV\n", 1, "no model Vantor-61 (Vantor-2, Vantor-4, Vantor-6, Vantor-8, Vantor-16, or * for every model)"},
                      BadLine{"* +/-10V 4.883\n", 1, "more than 1 % of the span of +/-10V"},
                      BadLine{"* 12V 0.004\n", 1, "no range 12V"},
                      BadLine{"* +/-10V 4e-3\n", 1, "the limit 4e-3 is not a number with a unit of voltage"},
                      BadLine{"* +/-10V 0\n", 1, "not above 0 and up to the span of +/-10V (20.0000 V)"},
                      BadLine{"* 4-20mA 17mA\n", 1, "not above 0 and up to the span of 4-20mA"},
                      BadLine{"* +/-10V 0.004\nVantor-8 0-5V 0.001\n* 5 0.003\n", 3,
                              "* +/-10V is given on line 1 already"}));

TEST(TestLimit, RunLimitIsADecimalWithItsUnitOrASmallBareNumber)
{
    const struct {
        const char *typed;
        int range;
        double value; // in the range's unit
    } good[] = {{"0.005", 5, 0.005},      {".016", 6, 0.016},      {"4.883mV", 1, 4.883e-3}, {"0.005V", 5, 0.005},
                {"4.883mv", 5, 4.883e-3}, {"500uV", 5, 500e-6},    {"20V", 5, 20},           {"16uA", 6, 0.016},
                {"16\u00B5A", 6, 0.016},  {"16\u03BCA", 6, 0.016}, {"0.016mA", 6, 0.016},    {"0.016A", 6, 16},
                {"0.2", 5, 0.2}};
    for (const auto &c : good)
        EXPECT_NEAR(autocal::parseLimit(c.typed, c.range), c.value, c.value * 1e-12) << c.typed;
    const struct {
        const char *typed;
        int range;
        const char *says;
    } bad[] = {{"", 5, "not a number with a unit of voltage"},
               {"-0.005", 5, "not a number"},
               {"+1", 5, "not a number"},
               {"1e-3", 5, "not a number"},
               {"nan", 5, "not a number"},
               {"0,005", 5, "not a number"},
               {"0", 5, "not above 0"},
               {"0.000mV", 5, "not above 0"},
               {"21V", 5, "up to the span of +/-10V"},
               {"5mA", 5, "unit of voltage"},
               {"16mV", 6, "unit of current (A, mA, uA)"},
               {"4MV", 5, "not a number"},
               {"5 mV", 5, "not a number"},
               // Bare numbers over 1 % of the span were most likely meant in a smaller unit.
               {"4.883", 0, "4.8830 V, more than 1 % of the span of 0-5V; if that is meant, write it with its unit (4.883V), else add the unit meant (e.g. 4.883mV)"},
               {"16", 6, "e.g. 16uA"},
               {"0.21", 5, "more than 1 % of the span"}};
    for (const auto &c : bad) {
        try {
            autocal::parseLimit(c.typed, c.range);
            ADD_FAILURE() << c.typed << " taken";
        } catch (const autocal::LimitError &error) {
            EXPECT_TRUE(contains(error.what(), c.says)) << c.typed << ": " << error.what();
        }
    }
}

TEST_F(LimitFile, TakesModelsInAnyCaseUnitsAndAByteOrderMark)
{
    const auto file = write("\xEF\xBB\xBF* 4-20mA 16uA\n"
                            "vantor-16 +/-10V 2mV\n"
                            "VANTOR-8 +/-10V 0.003 V\n");
    EXPECT_EQ(autocal::limitFor("Vantor-16", 6, std::nullopt, file).value, 0.016);
    EXPECT_EQ(autocal::limitFor("Vantor-16", 5, std::nullopt, file).value, 0.002);
    EXPECT_EQ(autocal::limitFor("Vantor-8", 5, std::nullopt, file).value, 0.003);
}

TEST(TestLimit, TextNamesTheSource)
{
    EXPECT_EQ(autocal::limitText({autocal::defaultLimit(5), LimitSource::Default, {}}, 5),
              "+/-4.883 mV (default: one trim step)");
    EXPECT_EQ(autocal::limitText({0.016, LimitSource::LabFile, "/lab/limits.conf"}, 6),
              "+/-16.000 uA (lab file /lab/limits.conf)");
    EXPECT_EQ(autocal::limitText({0.01, LimitSource::Run, {}}, 5), "+/-10.000 mV (--limit for this run)");
}

// --- Uncertainty budget ---------------------------------------------------------------------

struct BudgetCase {
    const char *name;
    autocal::PointInput point;
    double fromAccuracy, typeA, resolution, expanded; // hand-computed [V or mA]
    friend void PrintTo(const BudgetCase &c, std::ostream *os) { *os << c.name; }
};

class PointBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(PointBudget, MatchesTheHandComputedFigures)
{
    const BudgetCase &c = GetParam();
    const autocal::UncertaintyBudget budget = autocal::pointBudget(c.point);
    const double tight = 1e-9 * c.expanded;
    EXPECT_NEAR(budget.fromAccuracy, c.fromAccuracy, tight);
    EXPECT_NEAR(budget.typeA, c.typeA, tight);
    EXPECT_NEAR(budget.resolution, c.resolution, tight);
    EXPECT_NEAR(budget.expanded, c.expanded, tight);
    EXPECT_NEAR(budget.combined * 2, budget.expanded, tight);
    EXPECT_EQ(budget.coverageFactor, 2);
    EXPECT_EQ(budget.readings, c.point.readings);
    EXPECT_EQ(budget.meterRange, c.point.meterRange);
}

// 10 V on the 10 V range at 35+5 ppm: (350 + 50) uV / sqrt(3); one reading of 20 uV scatter;
// 30 uV resolution: 15 uV / sqrt(3).
// The same 0.5 V on the 1 V range (40+7 ppm, 3 uV resolution) and on the 10 V range (35+5 ppm,
// 30 uV): the range's part of the accuracy and the resolution grow tenfold.
// 20 mA on the 100 mA range at 100+10 ppm, four readings of 0.4 uA scatter, 0.3 uA resolution.
// A negative reading counts by its size.
INSTANTIATE_TEST_SUITE_P(
    Points, PointBudget,
    ::testing::Values(
        BudgetCase{"full_scale_10V", {10, 10, 1, 20e-6, 10, 35, 5, "VOLT:10=35+5", 30e-6},
                   400e-6 / std::sqrt(3.0), 20e-6, 15e-6 / std::sqrt(3.0), 4.639324663497192e-4},
        BudgetCase{"half_volt_on_1V", {0.5, 0.5, 1, 0, 1, 40, 7, "VOLT:1=40+7", 3e-6},
                   27e-6 / std::sqrt(3.0), 0, 1.5e-6 / std::sqrt(3.0), 3.1224989991991994e-05},
        BudgetCase{"half_volt_on_10V", {0.5, 0.5, 1, 0, 10, 35, 5, "VOLT:10=35+5", 30e-6},
                   67.5e-6 / std::sqrt(3.0), 0, 15e-6 / std::sqrt(3.0), 7.984359711335658e-05},
        BudgetCase{"current_mean_of_four", {20, 20, 4, 0.4e-3, 100, 100, 10, "CURR:0.1=100+10", 0.3e-3},
                   3e-3 / std::sqrt(3.0), 0.2e-3, 0.15e-3 / std::sqrt(3.0), 0.0034914180500192184},
        BudgetCase{"negative_full_scale", {-10, -10, 1, 20e-6, 10, 35, 5, "VOLT:10=35+5", 30e-6},
                   400e-6 / std::sqrt(3.0), 20e-6, 15e-6 / std::sqrt(3.0), 4.639324663497192e-4}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MeterAccuracy, RegisteredRangeThatHoldsTheReadingElseTheDefault)
{
    const autocal::Standard standard = autocal::makeStandard(
        {"SN1", "C-1", "2026-01-01", "2027-01-01", {"VOLT:100=45+6", "VOLT:10=35+5", "VOLT:1=40+7", "CURR:0.1=100+10"}});
    // A meter rounds 2.5 V up to its 10 V range, 0.02 A up to 0.1 A.
    EXPECT_EQ(autocal::meterAccuracy(standard, "VOLT", 2.5).figures, (autocal::Accuracy{"VOLT", 10, 35, 5}));
    EXPECT_EQ(autocal::meterAccuracy(standard, "VOLT", 10).figures, (autocal::Accuracy{"VOLT", 10, 35, 5}));
    EXPECT_EQ(autocal::meterAccuracy(standard, "VOLT", 1).figures, (autocal::Accuracy{"VOLT", 1, 40, 7}));
    EXPECT_EQ(autocal::meterAccuracy(standard, "CURR", 0.02).figures, (autocal::Accuracy{"CURR", 0.1, 100, 10}));
    EXPECT_TRUE(contains(autocal::meterAccuracy(standard, "VOLT", 10).source, "SN1"));
    // Registered without a range that holds the reading, and not registered: the default, on
    // the range asked for.
    const autocal::MeterAccuracy beyond = autocal::meterAccuracy(standard, "VOLT", 500);
    EXPECT_EQ(beyond.figures, (autocal::Accuracy{"VOLT", 500, 100, 20}));
    EXPECT_TRUE(contains(beyond.source, "SN1 has no accuracy for this range")) << beyond.source;
    EXPECT_EQ(autocal::meterAccuracy(std::nullopt, "VOLT", 10).figures, (autocal::Accuracy{"VOLT", 10, 100, 20}));
    EXPECT_EQ(autocal::meterAccuracy(std::nullopt, "CURR", 0.02).figures, (autocal::Accuracy{"CURR", 0.02, 500, 100}));
    EXPECT_EQ(autocal::meterAccuracy(std::nullopt, "VOLT", 10).source, "default for a meter not registered");
}

TEST(PooledScatter, DeviationsFromEachGroupsMeanOverTheDegreesOfFreedom)
{
    EXPECT_EQ(autocal::pooledScatter({}).degreesOfFreedom, 0);
    EXPECT_EQ(autocal::pooledScatter({{5.0}, {7.0}}).deviation, 0) << "single readings tell no scatter";
    // Two pairs 0.2 apart: squares 0.02 + 0.02 over 2 degrees of freedom.
    const autocal::PooledScatter pairs = autocal::pooledScatter({{1.0, 1.2}, {3.0, 2.8}, {5.0}});
    EXPECT_EQ(pairs.degreesOfFreedom, 2);
    EXPECT_NEAR(pairs.deviation, std::sqrt(0.02), 1e-12);
    // A group of four (mean 2, squares 0.01 + 0 + 0 + 0.01) and a pair (0.0025 + 0.0025), over
    // 3 + 1 degrees of freedom.
    const autocal::PooledScatter mixed = autocal::pooledScatter({{1.9, 2.0, 2.0, 2.1}, {0.95, 1.05}});
    EXPECT_EQ(mixed.degreesOfFreedom, 4);
    EXPECT_NEAR(mixed.deviation, std::sqrt((0.02 + 0.005) / 4), 1e-12);
}

// Student's t for 95.45 % as the GUM tabulates it (table G.2), to its two decimals; effective
// degrees of freedom are truncated before the look-up.
TEST(CoverageFactor, IsStudentsTForTheEffectiveDegreesOfFreedom)
{
    const struct {
        double freedom, k;
    } table[] = {{1, 13.97}, {2, 4.53}, {3, 3.31}, {4, 2.87}, {5, 2.65}, {6, 2.52}, {7, 2.43},
                 {8, 2.37},  {9, 2.32}, {10, 2.28}, {15, 2.18}, {20, 2.13}, {50, 2.05}, {7.9, 2.43},
                 {100, 2.025}, {1000, 2.0025}};
    for (const auto &row : table)
        EXPECT_NEAR(autocal::coverageFactorFor(row.freedom), row.k, 0.005) << row.freedom;
    EXPECT_DOUBLE_EQ(autocal::coverageFactorFor(std::numeric_limits<double>::infinity()), 2);
    // Either side of the switch to the expansion about the normal quantile agree.
    EXPECT_NEAR(autocal::coverageFactorFor(200), autocal::coverageFactorFor(201), 1e-4);
}

TEST(CoverageFactor, FollowsFromTheBudgetByWelchSatterthwaite)
{
    // Type A alone: the budget has its degrees of freedom. Type A equal to the Type B part:
    // u_c^4 = 4 u^4, so nu_eff = 4 u^4 / (u^4 / 4) = 16. No Type A: infinitely many.
    EXPECT_DOUBLE_EQ(autocal::effectiveDegreesOfFreedom(1, 1, 4), 4);
    EXPECT_DOUBLE_EQ(autocal::effectiveDegreesOfFreedom(std::sqrt(2.0), 1, 4), 16);
    EXPECT_TRUE(std::isinf(autocal::effectiveDegreesOfFreedom(1, 0, 4)));

    // 10 V at 35+5 ppm on the 10 V range: u_acc = 400 uV / sqrt(3) = 230.940 uV; four readings
    // with a scatter of 400 uV on 4 degrees of freedom: u_A = 200 uV; 30 uV resolution:
    // u_res = 8.660 uV. u_c^2 = 53333.3 + 40000 + 75.0 = 93408.3 uV^2, u_c = 305.628 uV;
    // nu_eff = 93408.3^2 / (200^4 / 4) = 21.81, so k = t(21), between the GUM's 2.13 for 20
    // and 2.11 for 25, and U = 2.126 x 0.3056 = 0.650 mV, where k = 2 would understate it by 6 %.
    autocal::PointInput point{10, 10, 4, 400e-6, 10, 35, 5, "VOLT:10=35+5", 30e-6, 4};
    const autocal::UncertaintyBudget budget = autocal::pointBudget(point);
    EXPECT_NEAR(budget.combined, 305.628e-6, 1e-9);
    ASSERT_TRUE(budget.effectiveDegreesOfFreedom);
    EXPECT_NEAR(*budget.effectiveDegreesOfFreedom, 21.81, 0.01);
    EXPECT_GT(budget.coverageFactor, 2.11);
    EXPECT_LT(budget.coverageFactor, 2.13);
    EXPECT_NEAR(budget.expanded, budget.coverageFactor * budget.combined, 1e-15);
    EXPECT_NEAR(budget.expanded, 0.650e-3, 0.001e-3);

    // One channel read four times at a noise of 60 uV with nothing else pooled: 3 degrees of
    // freedom dominate the budget and k is near t(3) = 3.31, not 2.
    point.readings = 4;
    point.scatter = 120e-6;
    point.scatterFreedom = 3;
    point.readingPpm = 0;
    point.rangePpm = 0;
    point.resolution = 0;
    EXPECT_NEAR(autocal::pointBudget(point).coverageFactor, 3.31, 0.005);
}

TEST(Resolution, FollowsTheIntegrationTime)
{
    EXPECT_EQ(autocal::resolutionFraction(0.02), 100e-6);
    EXPECT_EQ(autocal::resolutionFraction(0.2), 10e-6);
    EXPECT_EQ(autocal::resolutionFraction(1), 3e-6);
    EXPECT_EQ(autocal::resolutionFraction(10), 1e-6);
    EXPECT_EQ(autocal::resolutionFraction(100), 0.3e-6);
}

// --- Decision rule --------------------------------------------------------------------------

struct RuleCase {
    double error, uncertainty, limit;
    Verdict verdict;
    friend void PrintTo(const RuleCase &c, std::ostream *os)
    {
        *os << c.error << " +/- " << c.uncertainty << " against " << c.limit;
    }
};

class DecisionRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(DecisionRule, GuardedAcceptanceWithWEqualU)
{
    const RuleCase &c = GetParam();
    EXPECT_EQ(autocal::judge(c.error, c.uncertainty, c.limit), c.verdict)
        << c.error << " +/- " << c.uncertainty << " against " << c.limit;
}

// limit 1, U 0.25: guard points at 0.75 and 1.25 (binary-exact), and a hair either side.
const double Below = std::nextafter(0.75, 0.0), Above = std::nextafter(0.75, 1.0);
const double BelowFail = std::nextafter(1.25, 1.0), AboveFail = std::nextafter(1.25, 2.0);
INSTANTIATE_TEST_SUITE_P(
    GuardPoints, DecisionRule,
    ::testing::Values(RuleCase{0, 0.25, 1, Verdict::Pass}, RuleCase{Below, 0.25, 1, Verdict::Pass},
                      RuleCase{0.75, 0.25, 1, Verdict::Pass}, RuleCase{-0.75, 0.25, 1, Verdict::Pass},
                      RuleCase{Above, 0.25, 1, Verdict::Indeterminate},
                      RuleCase{1, 0.25, 1, Verdict::Indeterminate}, RuleCase{-1, 0.25, 1, Verdict::Indeterminate},
                      RuleCase{BelowFail, 0.25, 1, Verdict::Indeterminate},
                      RuleCase{1.25, 0.25, 1, Verdict::Indeterminate},
                      RuleCase{AboveFail, 0.25, 1, Verdict::Fail}, RuleCase{-AboveFail, 0.25, 1, Verdict::Fail},
                      // Without uncertainty the limit itself decides.
                      RuleCase{1, 0, 1, Verdict::Pass}, RuleCase{std::nextafter(1.0, 2.0), 0, 1, Verdict::Fail},
                      // U at or beyond the limit: nothing passes but a zero error at U = limit.
                      RuleCase{0, 1, 1, Verdict::Pass}, RuleCase{0, 1.5, 1, Verdict::Indeterminate},
                      RuleCase{2.5, 1.5, 1, Verdict::Indeterminate}, RuleCase{2.6, 1.5, 1, Verdict::Fail}));

TEST(DecisionRule, TestUncertaintyRatio)
{
    EXPECT_NEAR(autocal::testUncertaintyRatio(4.883e-3, 0.464e-3), 10.52, 0.01);
    EXPECT_EQ(autocal::testUncertaintyRatio(1, 0.25), 4);
    EXPECT_EQ(autocal::testUncertaintyRatio(1, 0), 0);
}

struct NoiseRuleCase {
    double fromAccuracy, typeA, resolution;
    bool dominates;
    friend void PrintTo(const NoiseRuleCase &c, std::ostream *os) { *os << c.typeA; }
};

class NoiseRule : public ::testing::TestWithParam<NoiseRuleCase> {};

// The scatter outweighs accuracy and resolution together (variance against variance).
TEST_P(NoiseRule, NoiseDominatesWhenItsVarianceExceedsTheRest)
{
    const NoiseRuleCase &c = GetParam();
    autocal::UncertaintyBudget budget;
    budget.fromAccuracy = c.fromAccuracy;
    budget.typeA = c.typeA;
    budget.resolution = c.resolution;
    EXPECT_EQ(autocal::noiseDominates(budget), c.dominates);
}

INSTANTIATE_TEST_SUITE_P(Budgets, NoiseRule,
                         ::testing::Values(NoiseRuleCase{0.1, 0.3, 0.1, true}, NoiseRuleCase{0.3, 0.1, 0.1, false},
                                           // 0.28^2 against 0.2^2 + 0.2^2: the noise does not outweigh them.
                                           NoiseRuleCase{0.2, 0.28, 0.2, false},
                                           NoiseRuleCase{0.2, 0.29, 0.2, true}));

struct CountCase {
    double deviation; // of one reading, in eighths of the scale
    int freedom;      // of the scatter
    int readings;
    friend void PrintTo(const CountCase &c, std::ostream *os)
    {
        *os << c.deviation << " eighths at " << c.freedom << " degrees of freedom";
    }
};

class ReadingsToAverage : public ::testing::TestWithParam<CountCase> {};

// Enough readings that k times their mean's scatter is at most a quarter of the scale (for many
// degrees of freedom, k = 2: the mean's scatter an eighth of it), capped at 16; few degrees of
// freedom ask for more (k = 2.87 at 4).
TEST_P(ReadingsToAverage, BringTheExpandedScatterOfTheMeanToAQuarterOfTheScale)
{
    const CountCase &c = GetParam();
    const double limit = 4.883e-3;
    EXPECT_EQ(autocal::readingsToAverage({c.deviation * limit / 8, c.freedom}, limit), c.readings);
}

INSTANTIATE_TEST_SUITE_P(
    Deviations, ReadingsToAverage,
    ::testing::Values(CountCase{0, 0, 1}, CountCase{0.9, 100000, 1}, CountCase{1.1, 100000, 2},
                      CountCase{1.9, 100000, 4}, CountCase{2.1, 100000, 5}, CountCase{0.9, 4, 2},
                      CountCase{1.9, 4, 8}, CountCase{3.9, 100000, 16}, CountCase{4.1, 100000, 16},
                      CountCase{3, 4, 16}, CountCase{std::numeric_limits<double>::infinity(), 30, 16}));

// --- Judging a run's readings ---------------------------------------------------------------

// A verification of +/-10V on three channels, as found only, two readings per point, judged
// with a meter of fixed figures; channel 1 off by 4.7 mV (near the limit), channel 2 by 9 mV.
class Judgement : public ::testing::Test {
protected:
    void SetUp() override
    {
        result.spec.range = 5;
        result.spec.verifyOnly = true;
        result.limit = {autocal::defaultLimit(5), LimitSource::Default, {}};
        const double offsets[3] = {0.0002, 0.0047, -0.009};
        for (int channel = 0; channel < 3; ++channel) {
            autocal::ChannelResult row;
            row.channel = channel;
            result.channels.push_back(row);
            for (const Step step : {Step::MinScale, Step::FullScale}) {
                const double target = step == Step::MinScale ? -10 : 10;
                const int word = step == Step::MinScale ? 2040 + channel : 63480 + channel;
                for (const double scatter : {-10e-6, 10e-6})
                    add(channel, step, word, target, target + offsets[channel] + scatter);
            }
        }
        meter.meterRange = 10;
        meter.readingPpm = 35;
        meter.rangePpm = 5;
        meter.accuracy = "VOLT:10=35+5 (test)";
        meter.resolution = 30e-6;
    }

    void add(int channel, Step step, int word, double target, double value)
    {
        result.readings.push_back(
            {.channel = channel, .step = step, .phase = Phase::AsFound, .word = word, .target = target, .value = value});
    }

    autocal::RunResult result;
    autocal::MeterFigures meter;
};

TEST_F(Judgement, FillsErrorsUncertaintiesAndVerdicts)
{
    autocal::judgeChannels(result, meter);

    // Pairs 20 uV apart: a pooled scatter of 14.1 uV, over the square root of 2 readings.
    const autocal::UncertaintyBudget expected = autocal::budgetOf({10.0002 - 10e-6, 10.0002 + 10e-6}, 10,
                                                                  {std::sqrt(2 * 100e-12), 6}, meter);
    EXPECT_NEAR(expected.typeA, 10e-6, 1e-12);
    ASSERT_EQ(result.channels.size(), 3u);
    const autocal::StepResult &full = result.channels[0].fullScale;
    EXPECT_NEAR(*full.asFoundError, 0.0002, 1e-12);
    EXPECT_NEAR(*full.asFoundUncertainty, expected.expanded, 1e-12);
    EXPECT_FALSE(full.asLeftError || full.asLeftUncertainty);
    EXPECT_EQ(result.channels[0].verdict, Verdict::Pass);
    // 4.7 mV +/- 0.46 mV against 4.883 mV: neither within nor beyond, and not for noise.
    EXPECT_EQ(result.channels[1].minScale.asFoundVerdict, Verdict::Indeterminate);
    EXPECT_EQ(result.channels[1].verdict, Verdict::Indeterminate);
    EXPECT_TRUE(result.channels[1].diagnosis.empty());
    EXPECT_EQ(result.channels[2].verdict, Verdict::Fail);
    for (const autocal::Reading &reading : result.readings) {
        EXPECT_EQ(reading.verdict, result.channels[reading.channel].minScale.asFoundVerdict);
        EXPECT_TRUE(reading.uncertainty);
    }
    // One budget per step, at the largest U among the channels.
    ASSERT_EQ(result.budgets.size(), 2u);
    EXPECT_EQ(result.budgets[0].target, -10);
    EXPECT_EQ(result.budgets[1].target, 10);
    double largest = 0;
    for (const autocal::ChannelResult &row : result.channels)
        largest = std::max(largest, *row.fullScale.asFoundUncertainty);
    EXPECT_EQ(result.budgets[1].expanded, largest);
    // Six pairs give the scatter 6 degrees of freedom: k a little above 2 on every judged
    // reading, the largest one the run's.
    double largestK = 0;
    for (const autocal::Reading &reading : result.readings) {
        ASSERT_TRUE(reading.coverageFactor && reading.effectiveDegreesOfFreedom);
        EXPECT_EQ(*reading.coverageFactor, autocal::coverageFactorFor(*reading.effectiveDegreesOfFreedom));
        largestK = std::max(largestK, *reading.coverageFactor);
    }
    EXPECT_GT(largestK, 2);
    EXPECT_EQ(result.coverageFactor, largestK);
    EXPECT_EQ(result.limit.value, autocal::defaultLimit(5)) << "nothing measured changes the limit";
}

// A run's verdict from its channels', as ILAC-G8 reads a set of results: undecided channels
// make a run indeterminate, never failed, unless one failed.
TEST(RunVerdict, FailOutweighsIndeterminateWhichOutweighsPass)
{
    using V = Verdict;
    const struct {
        std::vector<V> channels;
        V run;
    } cases[] = {
        {{V::Pass, V::Pass}, V::Pass},
        {{V::Indeterminate, V::Indeterminate, V::Pass}, V::Indeterminate},
        {{V::Indeterminate, V::Fail, V::Pass}, V::Fail},
        {{V::NotRun, V::NotRun}, V::NotRun},
        {{V::Pass, V::NotRun}, V::Fail}, // broke off: not a pass of the item
        {{}, V::NotRun},
    };
    for (const auto &c : cases) {
        std::vector<autocal::ChannelResult> rows;
        for (const V verdict : c.channels)
            rows.push_back({static_cast<int>(rows.size()), {}, {}, verdict, "", {}});
        EXPECT_EQ(autocal::runVerdict(rows), c.run) << rows.size() << " channels";
    }
}

// The same channel near the limit read with a scatter of 1 mV: its noise leaves it undecided,
// which is what it is (no channel is called non-conforming for a noisy meter), with the meter
// named as too noisy; the limit stays.
TEST_F(Judgement, NoiseThatLeavesAPointUndecidedIsIndeterminateWithTheMeterNamedTooNoisy)
{
    for (autocal::Reading &reading : result.readings)
        reading.value += (&reading - result.readings.data()) % 2 ? 1e-3 : -1e-3;

    autocal::judgeChannels(result, meter);

    EXPECT_EQ(result.channels[1].verdict, Verdict::Indeterminate);
    EXPECT_EQ(result.channels[1].diagnosis.rfind("Channel 1: the meter is too noisy for this limit: at ", 0), 0u)
        << result.channels[1].diagnosis;
    EXPECT_TRUE(contains(result.channels[1].diagnosis, "after 2 readings")) << result.channels[1].diagnosis;
    EXPECT_EQ(result.limit.value, autocal::defaultLimit(5));
}

TEST(NotAccurateEnough, SaysSoOnlyWhenAccuracyAloneReachesTheLimit)
{
    // A meter not registered on 4-20mA: 500+100 ppm of 20 mA on a 20 mA range is +/-12 uA.
    const autocal::MeterFigures unregistered = autocal::meterFigures(std::nullopt, 6, 1);
    const std::string why = autocal::notAccurateEnough(6, 20, unregistered, autocal::defaultLimit(6));
    EXPECT_EQ(why.rfind("the reference meter is not accurate enough for this limit: its accuracy CURR:0.02=500+100 "
                        "(default for a meter not registered)", 0),
              0u)
        << why;
    EXPECT_TRUE(contains(why, "a wider --limit")) << why;
    EXPECT_EQ(autocal::notAccurateEnough(6, 20, unregistered, 0.05), "");
    // The same meter on +/-10V leaves room under one trim step.
    EXPECT_EQ(autocal::notAccurateEnough(5, 10, autocal::meterFigures(std::nullopt, 5, 1), autocal::defaultLimit(5)),
              "");
}

} // namespace
