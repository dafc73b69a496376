/*
 * Checks a bank of DIP switches in three ways: the text and value kept in step, the numbers of the
 * layout, and the painted pixels. In the text the leftmost digit is switch 1, which for banks of
 * up to 32 is the highest bit in use. The text is fitted to the current number of switches, so
 * tests set the count before it. Painting also changes state: a sideways turn made after the first
 * paint exchanges width and height at the next one.
 */
#include "DipSwitchRules.h"
#include "PaintedPicture.h"
#include "TDipSwitch.h"

#include "NamedCase.h"

#include "PaintedColours.h"

#include <gtest/gtest.h>

namespace {

// One setter applied to a bank set up with a count and a text.
struct SettingCase {
    const char *name;
    int count;
    QString startText;
    // Selects the one setter under test; the field that setter does not use is left empty or zero.
    enum { Text, Value, Count } setter;
    QString text;   // for Text
    quint32 value;  // for Value and Count (the new count)
    QString expectedText;
    quint32 expectedValue;
    // Tells whether the setter asks for at least one repaint, not how many.
    bool repaints;
};

class DipSwitchSettings : public ::testing::TestWithParam<SettingCase> {};

// The start text is fitted to the count, so the count has to be set first: with 33 switches a
// start text of "0" becomes 33 zeros.
TEST_P(DipSwitchSettings, KeepTextAndValueInStep)
{
    const SettingCase &c = GetParam();
    TDipSwitch dips;
    dips.setNumSwitches(quint8(c.count));
    dips.setBinaryValueStr(c.startText);
    // Read after the setup, so that the repaints asked for by the setup do not count.
    const int before = dips.repaintRequests();
    switch (c.setter) {
    case SettingCase::Text:
        dips.setBinaryValueStr(c.text);
        break;
    case SettingCase::Value:
        dips.setValue(c.value);
        break;
    case SettingCase::Count:
        dips.setNumSwitches(quint8(c.value));
        break;
    }
    EXPECT_EQ(dips.BinaryValueStr(), c.expectedText);
    EXPECT_EQ(dips.Value(), c.expectedValue);
    EXPECT_EQ(dips.repaintRequests() > before, c.repaints);
}

// With a digit in front this makes a text for 33 switches. The value has 32 bits, so switch 1 of
// such a bank falls on bit 0 again and shares it with switch 33. A text that sets the other one of
// the two gives the same value 1 and is ignored.
const QString Zeros32(32, u'0');

// Characters other than 0 and 1 are dropped, then the text is padded or cut on the left: "1x0 1"
// becomes "0101", and so does "110101". A text without digits, or with the value already held,
// changes nothing. A value loses the bits beyond the bank: 31 becomes 15 with four switches, and
// 16 becomes 0 but still asks for a repaint. A new count cuts the value too: 10 is 1010, and its
// last two digits give "10", value 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, DipSwitchSettings,
    ::testing::Values(
        SettingCase{"text0110", 4, "0000", SettingCase::Text, "0110", 0, "0110", 6, true},
        SettingCase{"shortTextPadded", 4, "0000", SettingCase::Text, "101", 0, "0101", 5, true},
        SettingCase{"longTextLosesLeading", 4, "0000", SettingCase::Text, "110101", 0, "0101", 5,
                    true},
        SettingCase{"otherCharactersDropped", 4, "0000", SettingCase::Text, "1x0 1", 0, "0101", 5,
                    true},
        SettingCase{"noDigitsIgnored", 4, "0110", SettingCase::Text, "abc", 0, "0110", 6, false},
        SettingCase{"emptyIgnored", 4, "0110", SettingCase::Text, "", 0, "0110", 6, false},
        SettingCase{"sameValueUnchanged", 4, "0110", SettingCase::Text, "0110", 0, "0110", 6,
                    false},
        SettingCase{"sameValueOtherText", 4, "0110", SettingCase::Text, "x0110", 0, "0110", 6,
                    false},
        SettingCase{"switch33IsBit0", 33, "0", SettingCase::Text, "1" + Zeros32, 0, "1" + Zeros32,
                    1, true},
        SettingCase{"switch33SharesBit0", 33, "1" + Zeros32, SettingCase::Text, Zeros32 + "1", 0,
                    "1" + Zeros32, 1, false},
        SettingCase{"value31Dropped", 4, "0000", SettingCase::Value, "", 31, "1111", 15, true},
        SettingCase{"value6", 4, "0000", SettingCase::Value, "", 6, "0110", 6, true},
        SettingCase{"sameValue", 4, "0110", SettingCase::Value, "", 6, "0110", 6, false},
        SettingCase{"valueBeyondBank", 4, "0000", SettingCase::Value, "", 16, "0000", 0, true},
        SettingCase{"value40Switches", 40, "0", SettingCase::Value, "", 0xFFFFFFFF,
                    QString(40, u'1'), 0xFFFFFFFF, true},
        SettingCase{"countDown", 4, "1010", SettingCase::Count, "", 2, "10", 2, true},
        SettingCase{"countUp", 2, "10", SettingCase::Count, "", 4, "0010", 2, true},
        SettingCase{"sameCount", 4, "1010", SettingCase::Count, "", 4, "1010", 10, false},
        SettingCase{"countZeroKeepsValue", 4, "1010", SettingCase::Count, "", 0, "", 10, true}),
    caseName);

// With a count of zero the value is not cut to the bank's width, so 7 stays 7 while the text is
// empty.
TEST(DipSwitch, WithoutSwitchesAValueIsKeptWhole)
{
    TDipSwitch dips;
    dips.setNumSwitches(0);
    dips.setValue(7);
    EXPECT_EQ(dips.Value(), 7u);
    EXPECT_EQ(dips.BinaryValueStr(), "");
}

TEST(DipSwitch, NewControlIsThreeOpenSwitches)
{
    TDipSwitch dips;
    EXPECT_EQ(dips.size(), QSize(53, 43));
    EXPECT_EQ(dips.NumSwitches(), 3);
    EXPECT_EQ(dips.BinaryValueStr(), "000");
    EXPECT_EQ(dips.Value(), 0u);
    EXPECT_EQ(dips.SwitchColor(), clWhite);
    EXPECT_EQ(dips.Orientation(), otUp);
    EXPECT_FALSE(dips.SizeSwapPending());
    EXPECT_FALSE(dips.PaintedOnce());
}

// A new control has no repaint requests at all, so the absolute count can be checked. The two real
// changes add one request each.
TEST(DipSwitch, SettersThatChangeNothingRequestNoRepaint)
{
    TDipSwitch dips;
    dips.setSwitchColor(clWhite);
    dips.setOrientation(otUp);
    dips.setNumSwitches(3);
    dips.setBinaryValueStr("000");
    dips.setValue(0);
    EXPECT_EQ(dips.repaintRequests(), 0);
    dips.setSwitchColor(clRed);
    dips.setOrientation(otDown);
    EXPECT_EQ(dips.repaintRequests(), 2);
}

TEST(DipSwitch, DescriptionSetsPropertiesByNameInDeclaredOrder)
{
    TDipSwitch dips;
    // The low byte of the colour is red, so 0x0000FF equals clRed.
    dips.setProperty("SwitchColor", 0x0000FF);
    // The enumeration value is given by its name, which Qt's property system converts.
    dips.setProperty("Orientation", "otRight");
    dips.setProperty("NumSwitches", 4);
    dips.setProperty("BinaryValueStr", "0000");
    // Set after the text, the value replaces it: "0000" becomes "0110".
    dips.setProperty("Value", 6);
    EXPECT_EQ(dips.SwitchColor(), clRed);
    EXPECT_EQ(dips.Orientation(), otRight);
    EXPECT_EQ(dips.BinaryValueStr(), "0110");
}

// Worked layouts: size, switches, then the switch left edges.
struct LayoutCase {
    const char *name;
    int width, height, count;
    int leverLength, switchWidth, gap;
    // Needs at least as many entries as count, because the test reads one for each switch.
    std::vector<int> lefts;
};

class DipSwitchLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DipSwitchLayout, MatchesTheWorkedValues)
{
    const LayoutCase &c = GetParam();
    const std::optional<DipLayout> layout = dipLayout(c.width, c.height, c.count);
    // The layout is optional, so the test has to stop here before it is dereferenced.
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->leverLength, c.leverLength);
    EXPECT_EQ(layout->switchWidth, c.switchWidth);
    EXPECT_EQ(layout->gap, c.gap);
    // The bottom is the row just after the slot: 43 - 3 = 40, while the last slot row is 39.
    EXPECT_EQ(layout->bottom, c.height - 3);
    for (int i = 0; i < c.count; ++i)
        EXPECT_EQ(layout->left(i), c.lefts[i]) << i;
}

// Neighbouring switches are one width and one gap apart, here 13 + 3 = 16 and 12 + 4 = 16. The
// first left edge is the gap plus one, 4 and 5. The last switch of four covers columns 52 to 64 of
// 69.
INSTANTIATE_TEST_SUITE_P(
    Worked, DipSwitchLayout,
    ::testing::Values(LayoutCase{"fourIn69x43", 69, 43, 4, 11, 13, 3, {4, 20, 36, 52}},
                      LayoutCase{"threeIn53x43", 53, 43, 3, 11, 12, 4, {5, 21, 37}}),
    caseName);

// The 69 x 43 bank of four with switches 2 and 3 ON, red levers, as painted.
class DipSwitchPicture : public ::testing::Test {
protected:
    // The picture is taken once all settings are made; the tests below only read its pixels.
    void SetUp() override
    {
        dips.resize(69, 43);
        dips.setSwitchColor(clRed);
        dips.setNumSwitches(4);
        dips.setBinaryValueStr("0110");
        picture = paintedPicture(dips);
    }
    TDipSwitch dips;
    QImage picture;
};

// The samples lie on both sides of each edge, so a shift by one pixel fails. The lever's 11 rows
// and the slot's 13 columns include their black outlines.
TEST_F(DipSwitchPicture, OffLeverSitsAtTheBottomOfItsSlot)
{
    // Switch 1: slot columns 4..16, rows 13..39; lever rows 29..39.
    EXPECT_EQ(picture.pixel(10, 12), Black);  // body above the slot
    EXPECT_EQ(picture.pixel(10, 13), Black);  // slot outline
    EXPECT_EQ(picture.pixel(10, 14), Grey);
    EXPECT_EQ(picture.pixel(10, 28), Grey);
    EXPECT_EQ(picture.pixel(10, 29), Black);  // lever outline
    EXPECT_EQ(picture.pixel(10, 30), Red);
    EXPECT_EQ(picture.pixel(10, 38), Red);
    EXPECT_EQ(picture.pixel(10, 39), Black);
    EXPECT_EQ(picture.pixel(4, 30), Black);
    EXPECT_EQ(picture.pixel(5, 30), Red);
    EXPECT_EQ(picture.pixel(15, 30), Red);
    EXPECT_EQ(picture.pixel(16, 30), Black);
    EXPECT_EQ(picture.pixel(5, 20), Grey);
    EXPECT_EQ(picture.pixel(15, 20), Grey);
    EXPECT_EQ(picture.pixel(16, 20), Black);
}

TEST_F(DipSwitchPicture, OnLeverSitsAtTheTopNextToTheLabel)
{
    // Switch 2: columns 20..32; lever rows 13..23, slot below it to row 39.
    EXPECT_EQ(picture.pixel(26, 13), Black);
    EXPECT_EQ(picture.pixel(26, 14), Red);
    EXPECT_EQ(picture.pixel(26, 22), Red);
    EXPECT_EQ(picture.pixel(26, 23), Black);
    EXPECT_EQ(picture.pixel(26, 24), Grey);
    EXPECT_EQ(picture.pixel(26, 38), Grey);
    EXPECT_EQ(picture.pixel(21, 14), Red);
    EXPECT_EQ(picture.pixel(31, 14), Red);
    EXPECT_EQ(picture.pixel(32, 14), Black);
    // Switches 3 and 4 start at columns 36 and 52, so columns 42 and 58 are their middles.
    EXPECT_EQ(picture.pixel(42, 14), Red);   // switch 3 ON
    EXPECT_EQ(picture.pixel(58, 14), Grey);  // switch 4 OFF
    EXPECT_EQ(picture.pixel(58, 30), Red);
    EXPECT_EQ(picture.pixel(63, 20), Grey);
    EXPECT_EQ(picture.pixel(64, 20), Black);
    EXPECT_EQ(picture.pixel(18, 20), Black);  // body between slots
    EXPECT_EQ(picture.pixel(10, 41), Black);  // body below the slots
}

// The shape of the letters depends on the font, so white pixels are counted instead of compared
// one by one.
TEST_F(DipSwitchPicture, OnLabelIsWhiteTextInTheTopLeftCorner)
{
    int white = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 20; ++x)
            white += picture.pixel(x, y) == White;
    EXPECT_GT(white, 10);
    EXPECT_EQ(picture.pixel(0, 0), Black);  // the text cell is not filled
    // Row 5 right of the label's 20 columns must hold no white, so the label appears once and not
    // above each switch.
    for (int x = 20; x < 69; ++x)
        ASSERT_NE(picture.pixel(x, 5), White) << x;
}

TEST(DipSwitch, NewControlLaysOutThreeSwitches)
{
    TDipSwitch dips;
    // In a bank of three, 4 is 100 in binary, and the leftmost digit is switch 1.
    dips.setValue(4);  // switch 1 ON
    const QImage picture = paintedPicture(dips);
    const int lefts[] = {5, 21, 37};
    for (int i = 0; i < 3; ++i) {
        const int x = lefts[i];
        // Row 26 lies between the ON lever, rows 13 to 23, and the OFF lever, rows 29 to 39. The
        // slot is grey there in either state, and its black edges are 11 columns apart.
        EXPECT_EQ(picture.pixel(x - 1, 26), Black) << i;
        EXPECT_EQ(picture.pixel(x, 26), Black) << i;
        EXPECT_EQ(picture.pixel(x + 1, 26), Grey) << i;
        EXPECT_EQ(picture.pixel(x + 10, 26), Grey) << i;
        EXPECT_EQ(picture.pixel(x + 11, 26), Black) << i;
    }
    // Switch 1 has its white lever at the top, switch 2 at the bottom with an empty slot above it.
    EXPECT_EQ(picture.pixel(10, 14), White);
    EXPECT_EQ(picture.pixel(26, 30), White);
    EXPECT_EQ(picture.pixel(26, 14), Grey);
}

// A single grey pixel would mean that a slot had been drawn.
TEST(DipSwitch, BankWithoutSwitchesShowsBodyAndLabelOnly)
{
    TDipSwitch dips;
    dips.setNumSwitches(0);
    const QImage picture = paintedPicture(dips);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_TRUE(picture.pixel(x, y) == Black || picture.pixel(x, y) == White)
                << x << "," << y;
}

struct UndersizedCase {
    const char *name;
    int width, height, count;
};

class DipSwitchUndersized : public ::testing::TestWithParam<UndersizedCase> {};

// Sizes too small for a proper layout must still paint and give bitmaps of the control's size. The
// pixels themselves are not compared.
TEST_P(DipSwitchUndersized, DrawsWhatFits)
{
    const UndersizedCase &c = GetParam();
    TDipSwitch dips;
    dips.resize(c.width, c.height);
    dips.setNumSwitches(quint8(c.count));
    // The alternating bits put ON and OFF levers side by side.
    dips.setValue(0x55555555);
    const QImage picture = paintedPicture(dips);
    EXPECT_EQ(picture.size(), QSize(c.width, c.height));
    EXPECT_EQ(dips.OutputBitmap().size(), QSize(c.width, c.height));
}

// The last case uses 255, the largest count a quint8 holds.
INSTANTIATE_TEST_SUITE_P(Sizes, DipSwitchUndersized,
                         ::testing::Values(UndersizedCase{"onePixel", 1, 1, 3},
                                           UndersizedCase{"tiny", 10, 10, 4},
                                           UndersizedCase{"negativeLever", 69, 15, 4},
                                           UndersizedCase{"noSwitchWidth", 3, 43, 4},
                                           UndersizedCase{"moreSwitchesThanColumns", 20, 43, 40},
                                           UndersizedCase{"flat255", 300, 14, 255}),
                         caseName);

// Switch 1 ON in red at upright pixel (5, 14) of the 69 x 43 bank of four, turned.
struct TurnCase {
    const char *name;
    TOrientationType orientation;
    QSize controlSize;
    QPoint leverPixel;
};

class DipSwitchTurned : public ::testing::TestWithParam<TurnCase> {};

TEST_P(DipSwitchTurned, ShowsTheUprightPictureTurned)
{
    const TurnCase &c = GetParam();
    TDipSwitch dips;
    // The control gets its turned size directly, because a turn before the first paint does not
    // exchange width and height.
    dips.resize(c.controlSize);
    dips.setSwitchColor(clRed);
    dips.setOrientation(c.orientation);
    dips.setNumSwitches(4);
    dips.setBinaryValueStr("1000");
    const QImage picture = paintedPicture(dips);
    // The work bitmap stays upright at 69 x 43 for all four orientations; the output bitmap holds
    // the turned picture.
    EXPECT_EQ(dips.WorkBitmap().size(), QSize(69, 43));
    EXPECT_EQ(picture.size(), c.controlSize);
    EXPECT_EQ(picture.pixel(c.leverPixel), Red);
    EXPECT_EQ(dips.OutputBitmap(), picture);
}

// The upright pixel (5, 14) moves as follows in the 69 x 43 picture. Down gives (68 - 5, 42 - 14)
// = (63, 28), left gives (14, 68 - 5) = (14, 63), and right gives (42 - 14, 5) = (28, 5).
INSTANTIATE_TEST_SUITE_P(
    Orientations, DipSwitchTurned,
    ::testing::Values(
        TurnCase{"up", otUp, {69, 43}, {5, 14}},
        TurnCase{"down", otDown, {69, 43}, {63, 28}},    // ON at the bottom, switch 1 at the right
        TurnCase{"left", otLeft, {43, 69}, {14, 63}},    // ON at the left, switch 1 at the bottom
        TurnCase{"right", otRight, {43, 69}, {28, 5}}),  // ON at the right, switch 1 at the top
    caseName);

TEST(DipSwitch, SidewaysTurnExchangesTheSizeAfterTheFirstPaint)
{
    TDipSwitch dips;
    dips.resize(69, 43);
    // This first paint is what makes the later turn exchange the size.
    paintedPicture(dips);
    ASSERT_TRUE(dips.PaintedOnce());

    dips.setOrientation(otLeft);
    EXPECT_TRUE(dips.SizeSwapPending());
    EXPECT_EQ(dips.size(), QSize(69, 43));  // not before the next paint
    paintedPicture(dips);
    EXPECT_FALSE(dips.SizeSwapPending());
    EXPECT_EQ(dips.size(), QSize(43, 69));
    // One more paint shows that the exchange happens once and is not repeated.
    EXPECT_EQ(paintedPicture(dips).size(), QSize(43, 69));

    // Left and right are both sideways, so turning between them leaves the size alone.
    dips.setOrientation(otRight);
    EXPECT_FALSE(dips.SizeSwapPending());
    paintedPicture(dips);
    EXPECT_EQ(dips.size(), QSize(43, 69));
}

// Until the first paint the size counts as already meant for the orientation, so a size and a
// sideways turn can be set one after the other.
TEST(DipSwitch, SidewaysTurnBeforeTheFirstPaintKeepsTheSize)
{
    TDipSwitch dips;
    dips.resize(69, 43);
    dips.setOrientation(otLeft);
    paintedPicture(dips);
    EXPECT_FALSE(dips.SizeSwapPending());
    EXPECT_EQ(dips.size(), QSize(69, 43));
}

}  // namespace
