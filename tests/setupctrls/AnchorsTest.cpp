/*
 * Checks how a control keeps its place when its parent is resized, first as plain arithmetic and
 * then on live widgets. The table cases pass fixed rectangles and sizes to anchoredGeometry and
 * need no window. The last test sets anchors on a real child and resizes its parents, so each step
 * starts from the geometry the previous one left.
 */
#include "Anchors.h"

#include <QWidget>
#include "NamedCase.h"

#include <gtest/gtest.h>

namespace {

struct AnchorCase {
    const char *name;
    TAnchors anchors;
    QRect expected;  // a 20 x 10 control at (10, 5) in a 100 x 50 parent, after growing it to 140 x
                     // 70
};

class AnchoredGeometry : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchoredGeometry, FollowsTheAnchoredEdges)
{
    const AnchorCase &c = GetParam();
    EXPECT_EQ(anchoredGeometry(c.anchors, QRect(10, 5, 20, 10), QSize(100, 50), QSize(140, 70)),
              c.expected);
}

// With left and right anchored the right margin of 70 stays, so the width is 140 - 10 - 70 = 60.
// With neither, the centre keeps its share of the parent: 20 of 100 becomes 28 of 140, so x is 18.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnchoredGeometry,
    ::testing::Values(
        AnchorCase{"leftTop", TAnchors(akLeft) | akTop, QRect(10, 5, 20, 10)},
        AnchorCase{"stretchWide", TAnchors(akLeft) | akTop | akRight, QRect(10, 5, 60, 10)},
        AnchorCase{"stretchBoth", TAnchors(akLeft) | akTop | akRight | akBottom,
                   QRect(10, 5, 60, 30)},
        AnchorCase{"rightBottom", TAnchors(akRight) | akBottom, QRect(50, 25, 20, 10)},
        AnchorCase{"bottomOnly", TAnchors(akBottom), QRect(18, 25, 20, 10)},
        AnchorCase{"none", TAnchors(), QRect(18, 9, 20, 10)}),
    caseName);

TEST(ControlAnchors, KeepTheDistanceFromTheLastPlaceSetByOthers)
{
    QWidget parent;
    QWidget other;
    parent.resize(100, 50);
    other.resize(50, 50);
    auto *child = new QWidget(&parent);
    child->setGeometry(10, 5, 20, 10);
    setControlAnchors(child, TAnchors(akRight) | akBottom);
    EXPECT_EQ(controlAnchors(child), TAnchors(akRight) | akBottom);
    // Qt holds back resize events while a widget is hidden, so the parent must be visible for the
    // child to follow at once.
    parent.show();
    parent.resize(120, 60);
    EXPECT_EQ(child->geometry(), QRect(30, 15, 20, 10));

    // Moved by its owner: the new place is the one kept.
    child->move(0, 0);
    parent.resize(130, 60);
    EXPECT_EQ(child->geometry(), QRect(10, 0, 20, 10));

    // Moved to another parent: anchored there.
    child->setParent(&other);
    child->move(5, 5);
    child->show();
    other.show();
    other.resize(60, 70);
    EXPECT_EQ(child->geometry(), QRect(15, 25, 20, 10));
}

}  // namespace
