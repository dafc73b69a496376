/*
 * Checks the conversion of stored colour numbers and font names to Qt's own types, and that the
 * small label font fits the space it is drawn in.
 */
#include "SetupTypes.h"

#include "NamedCase.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

TEST(SetupTypes, ColorsAreBlueGreenRedOrSystemIndices)
{
    EXPECT_EQ(toQColor(0x0000FF), QColor(255, 0, 0));
    // The lowest byte is red: 0x123456 splits into blue 0x12, green 0x34 and red 0x56.
    EXPECT_EQ(toQColor(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(toQColor(clMaroon), QColor(128, 0, 0));
    EXPECT_EQ(toQColor(clBtnFace), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(toQColor(0x800000FF), QColor(Qt::black));  // no such system colour
}

struct FontCase {
    const char *name;
    const char *designed;
    int points;
    const char *family;
    int pixels;
};

class SetupFonts : public ::testing::TestWithParam<FontCase> {};

TEST_P(SetupFonts, StandInForTheDesignedFaces)
{
    const FontCase &c = GetParam();
    const QFont font = toQFont(c.designed, c.points);
    EXPECT_EQ(QFontInfo(font).family(), c.family);
    EXPECT_EQ(font.pixelSize(), c.pixels);
}

// The pixel sizes follow points * 96 / 72, rounded: 8 gives 10.67 and so 11, 10 gives 13.33 and so
// 13, 9 gives 12. QFontInfo reports the face really in use, so these cases need both families
// installed.
INSTANTIATE_TEST_SUITE_P(Faces, SetupFonts,
                         ::testing::Values(FontCase{"msSansSerif", "MS Sans Serif", 8,
                                                    "Liberation Sans", 11},
                                           FontCase{"tahoma", "Tahoma", 10, "Liberation Sans", 13},
                                           FontCase{"verdana", "Verdana", 9, "DejaVu Sans", 12}),
                         caseName);

TEST(SetupTypes, OnLabelFitsAboveTheSlots)
{
    // The DIP switch's "ON" label sits in the 13 rows above its slots.
    const QFontMetrics metrics(toQFont("MS Sans Serif", 8));
    EXPECT_LE(metrics.height(), 13);
    EXPECT_LE(metrics.horizontalAdvance("ON"), 20);
}

} // namespace
