// Texts of the automatic calibration window.
#include "AutoCalText.h"
#include "CalRegisters.h"

#include <gtest/gtest.h>

namespace {

TEST(AutoCalText, SwitchWordsFollowTheDiagram)
{
    const struct
    {
        int Range;
        const char *Words;
    } cases[] = {
        {0, "left down, middle down, right down"},
        {1, "left down, middle down, right up"},
        {3, "left up, middle down, right down"},
        {5, "left up, middle up, right down"},
        {6, "left up, middle up, right up"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SwitchWords(RangeSwitchCode(c.Range)).toStdString(), c.Words) << c.Range;
}

TEST(AutoCalText, ErrorsInMillivoltsOrMicroamperesWithTheirSign)
{
    const struct
    {
        std::optional<double> Error; // [V or mA]
        bool Current;
        const char *Text;
    } cases[] = {
        {0.0399, false, "+39.90 mV"},
        {-0.0103, false, "-10.30 mV"},
        {-0.000001, false, "0.00 mV"}, // rounds to zero: no sign
        {0.0004, true, "+0.40 \u00B5A"},
        {std::nullopt, false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorText(c.Error, c.Current).toStdString(), c.Text);
}

TEST(AutoCalText, TolerancesCarryOnlyThePlusMinusSign)
{
    EXPECT_EQ(ToleranceText(0.00271, false).toStdString(), "\u00B12.71 mV");
    EXPECT_EQ(ToleranceText(0.0008, true).toStdString(), "\u00B10.80 \u00B5A");
}

} // namespace
