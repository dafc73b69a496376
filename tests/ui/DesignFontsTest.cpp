/*
 * Checks how fonts given in points and old family names turn into pixel sizes and installed faces,
 * and how file dialog filter strings become Qt name filters. The tests are independent, except
 * that the family mapping one installs stays in force for the process.
 */
#include "DesignFonts.h"
#include "FileDialogFilter.h"

#include <QFontInfo>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(DesignFonts, PointsAt96DotsPerInchBecomePixels)
{
    QWidget window;
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPointSize(8);
    window.setFont(windowFont);
    QLabel inherits(&window);
    QLabel own(&window);
    QFont ownFont;
    ownFont.setPointSize(10);
    own.setFont(ownFont);
    QLabel large(&window);
    QFont largeFont;
    largeFont.setPointSize(18);
    large.setFont(largeFont);

    // Pixels are points * 96 / 72, rounded: 8 gives 10.67 and so 11, 10 gives 13.33 and so 13, 18
    // gives 24.
    UseDesignFontPixels(&window);
    EXPECT_EQ(window.font().pixelSize(), 11);
    EXPECT_EQ(inherits.font().pixelSize(), 11);
    EXPECT_EQ(own.font().pixelSize(), 13);
    EXPECT_EQ(large.font().pixelSize(), 24);
    // ownFont sets a size but no family, so the family still comes from the window.
    EXPECT_EQ(own.font().family(), "MS Sans Serif");
    EXPECT_EQ(DesignPixelSize(6), 8);
}

TEST(DesignFonts, FamiliesMapToTheInstalledFaces)
{
    UseDesignFontFamilies();
    const struct
    {
        const char *Family, *Face;
    } cases[] = {{"MS Sans Serif", "Liberation Sans"}, {"Tahoma", "Liberation Sans"}, {"Verdana", "DejaVu Sans"}};
    // QFontInfo reports the face really used, where QFont would just repeat the family asked for.
    for (const auto &c : cases)
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(c.Family))).family(), QString::fromLatin1(c.Face)) << c.Family;
}

TEST(NameFilters, PairsBecomeQtFiltersAndStarDotStarMeansEveryFile)
{
    EXPECT_EQ(NameFilters(QStringLiteral("Binary Raw Files(*.bin)|*.bin|All Files(*.*)|*.*")),
              (QStringList{"Binary Raw Files(*.bin) (*.bin)", "All Files(*.*) (*)"}));
    EXPECT_EQ(NameFilters(QStringLiteral("Pictures|*.png;*.jpg")), QStringList{"Pictures (*.png *.jpg)"});
    EXPECT_TRUE(NameFilters(QString()).isEmpty());
}

} // namespace
