/*
 * Checks how a picture is turned and when a turn calls for exchanging width and height.
 * turnPicture() is tested on a small image with one marked pixel, and TTurnedPicture on sequences
 * of orientation changes without any painting.
 */
#include "TurnedPicture.h"

#include "NamedCase.h"

#include <gtest/gtest.h>

namespace {

struct CornerCase {
    const char *name;
    TOrientationType orientation;
    QSize output;
    QPoint corner;  // where the upright top-left pixel of a 3 x 2 picture lands
};

class TurnPicture : public ::testing::TestWithParam<CornerCase> {};

// The 3 x 2 size makes width and height distinguishable, so each orientation sends the red corner
// to a different place. A right turn maps (x, y) to (1 - y, x), hence (0, 0) to (1, 0).
TEST_P(TurnPicture, MovesTheTopLeftCorner)
{
    const CornerCase &c = GetParam();
    QImage work(3, 2, QImage::Format_RGB32);
    work.fill(Qt::black);
    work.setPixel(0, 0, 0xFFFF0000);
    QImage output;
    turnPicture(work, c.orientation, output);
    ASSERT_EQ(output.size(), c.output);
    EXPECT_EQ(output.pixel(c.corner), 0xFFFF0000);
    // Exactly one red pixel in the whole output shows that the corner was moved and not also left
    // behind.
    int red = 0;
    for (int y = 0; y < output.height(); ++y)
        for (int x = 0; x < output.width(); ++x)
            red += output.pixel(x, y) == 0xFFFF0000;
    EXPECT_EQ(red, 1);
}

INSTANTIATE_TEST_SUITE_P(Orientations, TurnPicture,
                         ::testing::Values(CornerCase{"up", otUp, {3, 2}, {0, 0}},
                                           CornerCase{"down", otDown, {3, 2}, {2, 1}},
                                           CornerCase{"left", otLeft, {2, 3}, {0, 2}},
                                           CornerCase{"right", otRight, {2, 3}, {1, 0}}),
                         caseName);

struct SwapCase {
    const char *name;
    std::vector<TOrientationType> changes;  // applied to an upright picture not yet painted
    bool pending;
};

class OrientationChange : public ::testing::TestWithParam<SwapCase> {};

// setOrientation() reports whether the value changed, so repeating the last one must return false.
// Each list needs at least one entry, because back() on an empty vector is undefined, and no entry
// may repeat the one before it.
TEST_P(OrientationChange, PendsASizeExchangeOnChangesBetweenThePairs)
{
    const SwapCase &c = GetParam();
    TTurnedPicture picture;
    for (const TOrientationType orientation : c.changes)
        EXPECT_TRUE(picture.setOrientation(orientation));
    EXPECT_EQ(picture.SizeSwapPending(), c.pending);
    EXPECT_FALSE(picture.setOrientation(c.changes.back()));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, OrientationChange,
    ::testing::Values(SwapCase{"halfTurn", {otDown}, false}, SwapCase{"left", {otLeft}, true},
                      SwapCase{"right", {otRight}, true},
                      SwapCase{"downThenUp", {otDown, otUp}, false},
                      // a plain flag: set by each change between the pairs, cleared only by a paint
                      SwapCase{"leftAndBack", {otLeft, otUp}, true}),
    caseName);

}  // namespace
