// The mouse events the controls publish: each fires once per action, with the button, the
// modifiers and the position in the control's own coordinates.
#include "NamedCase.h"
#include "TBoardHighlight.h"
#include "TBoardImage.h"
#include "TDipSwitch.h"
#include "TThreeJumper.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct MouseCase {
    const char *name;
    // Builds the control under test as a descendant of the window, which then owns it through Qt's
    // parent chain; the caller gets a plain pointer and has nothing to delete.
    std::function<TSetupControl *(QWidget *window)> make;
};

// Writes down every mouse event of the control, one line each.
struct MouseLog {
    QStringList lines;

    // The handlers capture this log by pointer, so it has to stay in place and alive as long as
    // the control can receive mouse events. A line reads kind, button, modifiers, position; moves
    // carry no button, which leaves them one number shorter.
    void listenTo(TSetupControl *control)
    {
        control->setOnMouseDown([this](QObject *, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
            lines << QString("down %1 %2 %3,%4").arg(int(button)).arg(int(shift)).arg(x).arg(y);
        });
        control->setOnMouseMove([this](QObject *, Qt::KeyboardModifiers shift, int x, int y) {
            lines << QString("move %1 %2,%3").arg(int(shift)).arg(x).arg(y);
        });
        control->setOnMouseUp([this](QObject *, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
            lines << QString("up %1 %2 %3,%4").arg(int(button)).arg(int(shift)).arg(x).arg(y);
        });
    }
};

struct MouseEvents : ::testing::TestWithParam<MouseCase> {
    QWidget window;
    TSetupControl *control = nullptr;
    MouseLog log;

    void SetUp() override
    {
        window.setGeometry(10, 10, 300, 200);
        control = GetParam().make(&window);
        // The offset makes the two coordinate systems differ: a press at 5,6 in the control is
        // 25,36 in the window, so an event reported in window coordinates would fail the
        // comparison.
        control->move(20, 30);
        log.listenTo(control);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST_P(MouseEvents, EachActionFiresItsEventOnce)
{
    QTest::mousePress(control, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
    QTest::mouseMove(control, QPoint(7, 8));
    QTest::mouseRelease(control, Qt::LeftButton, Qt::ShiftModifier, QPoint(7, 8));
    QTest::mouseClick(control, Qt::RightButton, Qt::NoModifier, QPoint(3, 4));
    // Button 1 is left and 2 is right; 33554432 is Qt::ShiftModifier, 0x02000000. The move shows 0
    // because QTest::mouseMove is given no modifiers, even between a press and a release with
    // Shift.
    EXPECT_EQ(log.lines, QStringList({"down 1 33554432 5,6", "move 0 7,8", "up 1 33554432 7,8",
                                      "down 2 0 3,4", "up 2 0 3,4"}));
}

// Qt sends moves without a pressed button to a widget that has mouse tracking on, so these lines
// depend on tracking being in force once the handlers are set.
TEST_P(MouseEvents, MovesWithoutAButtonArriveWhileSomeoneListens)
{
    QTest::mouseMove(control, QPoint(2, 3));
    QTest::mouseMove(control, QPoint(4, 5));
    EXPECT_EQ(log.lines, QStringList({"move 0 2,3", "move 0 4,5"}));
}

// The board covers the whole 300 x 200 window, with automatic sizing and centring turned off
// before its geometry is set. The highlight is returned, and its board stays reachable as
// parentWidget().
TSetupControl *makeHighlight(QWidget *window)
{
    auto *board = new TBoardImage(window);
    board->setAutoSize(false);
    board->setCenterOnForm(false);
    board->setGeometry(0, 0, 300, 200);
    auto *highlight = new TBoardHighlight(board);
    highlight->setCreatePopup(false);
    return highlight;
}

INSTANTIATE_TEST_SUITE_P(
    Controls, MouseEvents,
    ::testing::Values(
        MouseCase{"BoardImage", [](QWidget *window) -> TSetupControl * { return new TBoardImage(window); }},
        MouseCase{"BoardHighlight", makeHighlight},
        MouseCase{"DipSwitch", [](QWidget *window) -> TSetupControl * { return new TDipSwitch(window); }},
        MouseCase{"ThreeJumper", [](QWidget *window) -> TSetupControl * { return new TThreeJumper(window); }}),
    caseName);

TEST(MouseEvents, BoardImageClicksAndDoubleClicksOncePerAction)
{
    QWidget window;
    window.setGeometry(10, 10, 300, 200);
    auto *board = new TBoardImage(&window);
    QStringList lines;
    board->setOnClick([&lines](QObject *) { lines << "click"; });
    board->setOnDblClick([&lines](QObject *) { lines << "double"; });
    MouseLog log;
    log.listenTo(board);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(lines, QStringList({"click"}));
    // The double click adds a single "double" and no further "click".
    QTest::mouseDClick(board, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(lines, QStringList({"click", "double"}));
    // A press that ends outside the control is no click; nor is the right button's.
    lines.clear();
    QTest::mousePress(board, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(board, Qt::LeftButton, Qt::NoModifier, QPoint(200, 5));
    QTest::mouseClick(board, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(lines.isEmpty());
}

TEST(MouseEvents, ClicksOnAHighlightStayWithTheHighlight)
{
    QWidget window;
    window.setGeometry(10, 10, 300, 200);
    // Both casts rest on makeHighlight, which creates a TBoardHighlight directly inside a
    // TBoardImage.
    auto *highlight = static_cast<TBoardHighlight *>(makeHighlight(&window));
    auto *board = static_cast<TBoardImage *>(highlight->parentWidget());
    int highlightClicks = 0;
    highlight->setOnClick([&highlightClicks](QObject *) { ++highlightClicks; });
    MouseLog highlightLog;
    highlightLog.listenTo(highlight);
    MouseLog boardLog;
    boardLog.listenTo(board);
    int boardClicks = 0;
    board->setOnClick([&boardClicks](QObject *) { ++boardClicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Qt hands a mouse event that a child ignores on to its parent, so the board's empty log shows
    // that the highlight keeps both press and release.
    QTest::mouseClick(highlight, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(highlightClicks, 1);
    EXPECT_EQ(highlightLog.lines, QStringList({"down 1 0 30,30", "up 1 0 30,30"}));
    EXPECT_EQ(boardClicks, 0);
    EXPECT_TRUE(boardLog.lines.isEmpty());
}

} // namespace
