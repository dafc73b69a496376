// Windows placed by their frames: the estimate until the real frame is known, following another
// window, and leaving a window alone once it has been moved elsewhere.
#include "FramePlacement.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

TEST(FramePlacement, CountsWithTheEstimateUntilTheRealFrameIsKnown)
{
    QWidget window;
    window.resize(200, 100);
    QList<QMargins> frames;
    PlaceWindowFrame(
        &window,
        [&frames](const QMargins &frame) {
            frames << frame;
            return QPoint(100, 50);
        },
        QMargins(4, 20, 4, 4));
    // The client area lies inside the estimated frame.
    EXPECT_EQ(window.geometry().topLeft(), QPoint(104, 70));

    // Shown, the window has a frame of its own (the headless window system's is thinner), and it
    // is placed again with that.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QMargins real = window.windowHandle()->frameMargins();
    ASSERT_NE(real, QMargins(4, 20, 4, 4));
    EXPECT_EQ(window.geometry().topLeft(), QPoint(100 + real.left(), 50 + real.top()));
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(100, 50));
    EXPECT_EQ(frames, QList<QMargins>({QMargins(4, 20, 4, 4), real}));
}

// A window manager that takes the position asked for as the frame's maps the client area lower
// right by the frame's margins; that is put right once, and a later move is the user's.
TEST(FramePlacement, UndoesAWindowManagersShiftByTheFrameOnce)
{
    QWidget window;
    window.resize(200, 100);
    PlaceWindowFrame(&window, [](const QMargins &) { return QPoint(100, 50); }, QMargins());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QMargins real = window.windowHandle()->frameMargins();
    ASSERT_FALSE(real.isNull());
    const QPoint placed(100 + real.left(), 50 + real.top());
    ASSERT_EQ(window.geometry().topLeft(), placed);

    const QPoint shifted = placed + QPoint(real.left(), real.top());
    window.setGeometry(QRect(shifted, window.size()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.geometry().topLeft() == placed; }))
        << window.geometry().x() << "," << window.geometry().y();

    window.setGeometry(QRect(shifted, window.size()));
    QTest::qWait(50);
    EXPECT_EQ(window.geometry().topLeft(), shifted) << "a second move is the user's";
}

TEST(FramePlacement, FollowsAnotherWindowUntilMovedElsewhere)
{
    QWidget leader;
    leader.setGeometry(10, 10, 300, 200);
    leader.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&leader));
    QWidget window;
    window.resize(50, 40);
    PlaceWindowFrame(
        &window, [&leader](const QMargins &) { return leader.geometry().topRight() + QPoint(1, 0); },
        QMargins(), &leader);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto besideLeader = [&window, &leader] {
        return window.pos() == leader.geometry().topRight() + QPoint(1, 0);
    };
    EXPECT_TRUE(besideLeader());

    leader.move(20, 30);
    EXPECT_TRUE(QTest::qWaitFor(besideLeader));
    leader.resize(100, 100);
    EXPECT_TRUE(QTest::qWaitFor(besideLeader));

    // Moved by the user, it stays where it was put.
    window.move(400, 300);
    leader.move(40, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(leader.pos(), QPoint(40, 40));
    EXPECT_EQ(window.pos(), QPoint(400, 300));
}

} // namespace
