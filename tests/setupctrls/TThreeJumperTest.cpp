/*
 * Checks a TThreeJumper from three sides: the state changes caused by clicks and setters, the
 * numbers jumperGeometry() derives from a width and height, and the pixels that result from both.
 * Most pixel checks use the default 43 x 18 control, whose layout is worked out once in the
 * PixelCase tables, and other tests borrow points from it. AllowOpen and JumperState depend on
 * each other, so several tests fix what happens when they are set in a certain order. Turning the
 * control also exchanges its width and height, which is checked after a paint.
 */
#include "JumperGeometry.h"
#include "PaintedPicture.h"
#include "TRadioPanel.h"
#include "TThreeJumper.h"

#include <QTest>
#include "NamedCase.h"

#include "PaintedColours.h"

#include <gtest/gtest.h>

namespace {

QRgb buttonFace()
{
    return toQColor(clBtnFace).rgb();
}

struct ClickCase {
    const char *name;
    bool allowOpen;
    TJumperState start;
    // One entry for each click, so the length of the list is also the number of clicks made.
    std::vector<TJumperState> afterClicks;
};

class JumperClicks : public ::testing::TestWithParam<ClickCase> {};

// The handler reads the state during the click, so the lists match only if the state moves before
// the callback runs. The cycle is left, right, open; with open forbidden, the click after right
// goes straight back to left.
TEST_P(JumperClicks, AdvanceTheStateBeforeOnClickFires)
{
    const ClickCase &c = GetParam();
    TThreeJumper jumper;
    jumper.setJumperState(c.start);
    jumper.setAllowOpen(c.allowOpen);
    std::vector<TJumperState> seen;
    jumper.setOnClick([&](QObject *sender) {
        EXPECT_EQ(sender, &jumper);
        seen.push_back(jumper.JumperState());
    });
    for (size_t i = 0; i < c.afterClicks.size(); ++i)
        jumper.Click();
    EXPECT_EQ(seen, c.afterClicks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JumperClicks,
    ::testing::Values(ClickCase{"openAllowed", true, jsOpen, {jsLeft, jsRight, jsOpen}},
                      ClickCase{"openForbidden", false, jsRight, {jsLeft, jsRight, jsLeft}}),
    caseName);

TEST(Jumper, MouseClickOnTheControlClicksIt)
{
    QWidget window;
    TThreeJumper jumper(&window);
    int clicks = 0;
    jumper.setOnClick([&](QObject *) { ++clicks; });
    window.show();
    QTest::mouseClick(&jumper, Qt::LeftButton, {}, QPoint(20, 9));
    // The right button must neither fire OnClick nor advance the state, otherwise the jumper would
    // end at jsRight.
    QTest::mouseClick(&jumper, Qt::RightButton, {}, QPoint(20, 9));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(jumper.JumperState(), jsLeft);
}

TEST(Jumper, NewControlIsOpenGreyWithYellowPins)
{
    TThreeJumper jumper;
    EXPECT_EQ(jumper.size(), QSize(43, 18));
    EXPECT_EQ(jumper.JumperState(), jsOpen);
    EXPECT_TRUE(jumper.AllowOpen());
    EXPECT_EQ(jumper.BaseColor(), clGray);
    EXPECT_EQ(jumper.PinColor(), clYellow);
    EXPECT_EQ(jumper.JumperColor(), clMaroon);
    EXPECT_EQ(jumper.BorderStyle(), bsSingle);
    EXPECT_EQ(jumper.Orientation(), otUp);
}

TEST(Jumper, ForbiddingOpenMovesAnOpenJumperLeft)
{
    TThreeJumper jumper;
    jumper.setAllowOpen(false);
    EXPECT_EQ(jumper.JumperState(), jsLeft);
    // Pixel (25, 3) is the last maroon column of the left shunt, so the picture has followed the
    // state.
    const QImage picture = paintedPicture(jumper);
    EXPECT_EQ(picture.pixel(25, 3), Maroon);
}

TEST(Jumper, OpenIsRefusedWhileForbidden)
{
    TThreeJumper jumper;
    jumper.setAllowOpen(false);
    jumper.setJumperState(jsRight);
    // The two setters above have already asked for repaints, so the refused call is measured
    // against this count and not against zero.
    const int before = jumper.repaintRequests();
    jumper.setJumperState(jsOpen);
    EXPECT_EQ(jumper.JumperState(), jsRight);
    EXPECT_EQ(jumper.repaintRequests(), before);
}

TEST(Jumper, SettersThatChangeNothingRequestNoRepaint)
{
    TThreeJumper jumper;
    jumper.setJumperState(jsOpen);
    jumper.setBaseColor(clGray);
    jumper.setPinColor(clYellow);
    jumper.setJumperColor(clMaroon);
    jumper.setOrientation(otUp);
    jumper.setBorderStyle(bsSingle);
    jumper.setAllowOpen(true);
    EXPECT_EQ(jumper.repaintRequests(), 0);
    jumper.setJumperState(jsLeft);
    // The jumper is already at jsLeft, so no state changes here; the change of AllowOpen alone
    // accounts for the second request.
    jumper.setAllowOpen(false);
    EXPECT_EQ(jumper.repaintRequests(), 2);
}

struct GeometryCase {
    const char *name;
    int width, height;
    int leftPin, radius, centreRow, middlePin, gap;
};

class JumperGeometryRules : public ::testing::TestWithParam<GeometryCase> {};

// Positions are truncated: 43 / 4 gives 10 and 43 / 2 gives 21. The radius is rounded with halves
// going to the even number, so 2.5 gives 2 and 0.5 gives 0, where the usual rounding away from
// zero would give 3 and 1.
TEST_P(JumperGeometryRules, TruncateAndRoundHalfToEven)
{
    const GeometryCase &c = GetParam();
    const JumperGeometry g = jumperGeometry(c.width, c.height);
    EXPECT_EQ(g.leftPin, c.leftPin);
    EXPECT_EQ(g.radius, c.radius);
    EXPECT_EQ(g.centreRow, c.centreRow);
    EXPECT_EQ(g.middlePin, c.middlePin);
    EXPECT_EQ(g.rightPin, c.width - c.leftPin);
    EXPECT_EQ(g.gap, c.gap);
}

// The height does not decide the radius alone: "height16" rounds to 4 but expects 3, and
// "narrow13" has the height of the worked case yet drops from 3 to 0. In "onePixel" the left pin
// stays at 1 instead of truncating to 0, which puts the right pin at 1 - 1 = 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, JumperGeometryRules,
    ::testing::Values(GeometryCase{"worked43x18", 43, 18, 10, 3, 9, 21, 13},
                      GeometryCase{"height8", 43, 8, 10, 2, 4, 21, 13},    // round(1.5) = 2
                      GeometryCase{"height12", 43, 12, 10, 2, 6, 21, 13},  // round(2.5) = 2
                      GeometryCase{"height16", 43, 16, 10, 3, 8, 21, 13},  // round(3.5) = 4
                      GeometryCase{"narrow13", 13, 18, 3, 0, 9, 6, 5},
                      GeometryCase{"height4", 43, 4, 10, 0, 2, 21, 13},  // round(0.5) = 0
                      GeometryCase{"onePixel", 1, 1, 1, 0, 0, 0, 1}),
    caseName);

// The worked 43 x 18 picture at the pixels that show it.
struct PixelCase {
    const char *name;
    TJumperState state;
    // Zero is free for this use because an opaque QRgb has a nonzero alpha; even black is
    // 0xFF000000.
    std::vector<std::pair<QPoint, QRgb>> pixels;  // a zero colour stands for the button face
};

class JumperPicture : public ::testing::TestWithParam<PixelCase> {};

TEST_P(JumperPicture, MatchesTheWorkedLayout)
{
    const PixelCase &c = GetParam();
    TThreeJumper jumper;
    jumper.setJumperState(c.state);
    const QImage picture = paintedPicture(jumper);
    for (const auto &[point, color] : c.pixels)
        EXPECT_EQ(picture.pixel(point), color ? color : buttonFace())
            << point.x() << "," << point.y();
}

// A pin of radius 3 covers six pixels, from centre - 3 to centre + 2: the left one, centred at 10,
// fills columns 7 to 12. The shunts are not mirror images, as the left one spans columns 0 to 26
// and the right one 15 to 42. Both reach the control's edge, outside the body's outline, and the
// pins stay visible on top of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, JumperPicture,
    ::testing::Values(
        PixelCase{"body",
                  jsOpen,
                  {{{0, 9}, 0}, {{1, 9}, Black}, {{2, 9}, Grey}, {{41, 9}, Black}, {{42, 9}, 0},
                   {{21, 0}, 0}, {{21, 1}, Black}, {{21, 2}, Grey}, {{21, 16}, Black}, {{21, 17}, 0},
                   {{1, 1}, 0}, {{2, 1}, 0}, {{2, 2}, Black}, {{3, 1}, Black}, {{3, 2}, Grey},
                   {{41, 16}, 0}, {{40, 15}, Black}}},
        PixelCase{"pins",
                  jsOpen,
                  {{{6, 9}, Grey}, {{7, 9}, Yellow}, {{12, 9}, Yellow}, {{13, 9}, Grey},
                   {{10, 5}, Grey}, {{10, 6}, Yellow}, {{10, 11}, Yellow}, {{10, 12}, Grey},
                   {{7, 6}, Grey}, {{17, 9}, Grey}, {{18, 9}, Yellow}, {{23, 9}, Yellow},
                   {{24, 9}, Grey}, {{29, 9}, Grey}, {{30, 9}, Yellow}, {{35, 9}, Yellow},
                   {{36, 9}, Grey}}},
        PixelCase{"leftShunt",
                  jsLeft,
                  {{{0, 0}, Black}, {{0, 17}, Black}, {{1, 1}, Maroon}, {{25, 3}, Maroon},
                   {{26, 3}, Black}, {{27, 3}, Grey}, {{26, 0}, Black}, {{27, 0}, 0},
                   {{10, 9}, Yellow}, {{21, 9}, Yellow}, {{30, 9}, Yellow}}},
        PixelCase{"rightShunt",
                  jsRight,
                  {{{14, 3}, Grey}, {{15, 3}, Black}, {{16, 3}, Maroon}, {{42, 17}, Black},
                   {{41, 16}, Maroon}, {{14, 0}, 0}, {{21, 9}, Yellow}, {{33, 9}, Yellow}}}),
    caseName);

struct RadiusCase {
    const char *name;
    int height;
    QPoint edge;  // the outermost pin pixel left of and above the left pin's centre
};

class JumperPinRadius : public ::testing::TestWithParam<RadiusCase> {};

// Each edge pixel must be yellow and its outer neighbour must not, which fixes the radius exactly.
// At height 12 the centre is (10, 6) and the radius 2, so the edges lie at column 8 and row 4.
TEST_P(JumperPinRadius, FollowsTheHeight)
{
    const RadiusCase &c = GetParam();
    TThreeJumper jumper;
    jumper.resize(43, c.height);
    const QImage picture = paintedPicture(jumper);
    const int cy = c.height / 2;
    EXPECT_EQ(picture.pixel(c.edge.x(), cy), Yellow);
    EXPECT_NE(picture.pixel(c.edge.x() - 1, cy), Yellow);
    EXPECT_EQ(picture.pixel(10, c.edge.y()), Yellow);
    EXPECT_NE(picture.pixel(10, c.edge.y() - 1), Yellow);
}

INSTANTIATE_TEST_SUITE_P(Heights, JumperPinRadius,
                         ::testing::Values(RadiusCase{"height8", 8, {8, 2}},
                                           RadiusCase{"height12", 12, {8, 4}},
                                           RadiusCase{"height18", 18, {7, 6}}),
                         caseName);

TEST(Jumper, TakesItsBackgroundFromARadioPanelOnly)
{
    // This class has no Q_OBJECT, so its meta-object is still that of TRadioPanel, yet the jumper
    // is expected to tell the two apart.
    class DerivedPanel : public TRadioPanel {};
    TRadioPanel panel;
    DerivedPanel derived;
    QWidget plain;
    // The cast gives both list entries one type, without which the loop's braced list would not
    // compile.
    for (TRadioPanel *p : {&panel, static_cast<TRadioPanel *>(&derived)})
        p->setColor(clRed);
    TThreeJumper onPanel(&panel);
    TThreeJumper onDerived(&derived);
    TThreeJumper onPlain(&plain);
    EXPECT_EQ(paintedPicture(onPanel).pixel(0, 9), Red);
    EXPECT_EQ(paintedPicture(onDerived).pixel(0, 9), buttonFace());
    EXPECT_EQ(paintedPicture(onPlain).pixel(0, 9), buttonFace());
    EXPECT_NE(buttonFace(), Red);
}

TEST(Jumper, NoBorderOutlinesTheBodyInItsColour)
{
    TThreeJumper jumper;
    jumper.setBorderStyle(bsNone);
    jumper.setBaseColor(clRed);
    const QImage picture = paintedPicture(jumper);
    // These two points lie on the outline, which is black in the worked picture with the default
    // border.
    EXPECT_EQ(picture.pixel(1, 9), Red);
    EXPECT_EQ(picture.pixel(21, 1), Red);
}

// The exchange from 43 x 18 to 18 x 43 is checked only after a paint has followed the turn; the
// picture examined comes from one more paint at the new size. An upright pixel (x, y) lands at (17
// - y, x), so the left pin's centre (10, 9) moves to (8, 10).
TEST(Jumper, TurnedRightAfterTheFirstPaintStandsUpWithTheLeftShuntOnTop)
{
    TThreeJumper jumper;
    jumper.setJumperState(jsLeft);
    paintedPicture(jumper);
    jumper.setOrientation(otRight);
    paintedPicture(jumper);
    EXPECT_EQ(jumper.size(), QSize(18, 43));
    const QImage picture = paintedPicture(jumper);
    ASSERT_EQ(picture.size(), QSize(18, 43));
    EXPECT_EQ(picture.pixel(3, 2), Maroon);   // upright (2, 14)
    EXPECT_EQ(picture.pixel(3, 40), Grey);    // upright (40, 14)
    EXPECT_EQ(picture.pixel(8, 10), Yellow);  // the left pin's centre
}

// Properties are applied in the order they are set, so the later AllowOpen overrides an open state
// that was asked for explicitly.
TEST(Jumper, ForbiddingOpenInADescriptionAfterTheStateYieldsLeft)
{
    TThreeJumper jumper;
    jumper.setProperty("JumperState", QVariant::fromValue(jsOpen));
    jumper.setProperty("AllowOpen", false);
    EXPECT_EQ(jumper.JumperState(), jsLeft);
}

}  // namespace
