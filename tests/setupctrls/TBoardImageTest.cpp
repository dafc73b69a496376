/*
 * Exercises the board picture control from its fresh state through sizing, drawing, centring and
 * the tour event. Centring, recording of the first position and design-mode scaling take place
 * while painting, so the tests of these call paint() before they read the geometry. Auto-size and
 * centring start switched on, and a test that needs a fixed size or place turns them off first.
 * The draw rectangle is checked twice, through the free function and through the control's own
 * settings.
 */
#include "StartTour.h"
#include "TBoardHighlight.h"
#include "TBoardImage.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QMetaProperty>
#include "NamedCase.h"

#include <gtest/gtest.h>

namespace {

// Format_RGB32 has no transparency, so a pixel read back can be compared directly with a qRgb
// value. Most callers need the size alone and leave the colour at its default.
QImage solidPicture(int width, int height, QColor color = Qt::darkGreen)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    return picture;
}

// Paints the widget's window once, as the screen would.
void paint(QWidget *widget)
{
    // The canvas is thrown away, since callers want the side effects of painting. It is rendered
    // from the top-level window, so the widget is painted as a child at its place in that window.
    QImage canvas(widget->window()->size(), QImage::Format_ARGB32_Premultiplied);
    widget->window()->render(&canvas);
}

// A fresh control is 105 x 105 although its picture is null. AutoSize, Scale and CenterOnForm
// start on, which the setup steps of the later tests have to allow for.
TEST(BoardImage, NewBoardImageDefaults)
{
    TBoardImage board;
    EXPECT_EQ(board.size(), QSize(105, 105));
    EXPECT_EQ(board.AspectRatio(), 1.0);
    EXPECT_TRUE(board.AutoSize());
    EXPECT_TRUE(board.Scale());
    EXPECT_TRUE(board.CenterOnForm());
    EXPECT_FALSE(board.Stretch());
    EXPECT_FALSE(board.Center());
    EXPECT_FALSE(board.Transparent());
    EXPECT_FALSE(board.Drawing());
    EXPECT_FALSE(board.PositionRecorded());
    EXPECT_EQ(board.Menu(), nullptr);
    EXPECT_EQ(board.First(), nullptr);
    EXPECT_TRUE(board.Picture().isNull());
}

// Starting at propertyOffset() leaves out what the class inherits from its base classes. The names
// come out in declaration order.
QStringList ownProperties(const QMetaObject &meta)
{
    QStringList names;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names << meta.property(i).name();
    return names;
}

// The lists are compared with their order, so moving a property declaration fails this test even
// when the set of names stays the same.
TEST(BoardImage, PropertiesAreDeclaredInTheOrderAWindowDescriptionSetsThem)
{
    EXPECT_EQ(ownProperties(TBoardImage::staticMetaObject),
              QStringList({"Picture", "Stretch", "Center", "Transparent", "Scale", "CenterOnForm",
                           "Menu", "First", "AutoSize"}));
    EXPECT_EQ(ownProperties(TBoardHighlight::staticMetaObject),
              QStringList({"CreatePopup", "HighlightType", "RadioPanel", "Title"}));
}

struct DrawRectCase {
    const char *name;
    QSize picture;
    QSize control;
    bool stretch;
    bool center;
    // In the control's coordinates. The corner is negative when a centred picture is larger than
    // the control.
    QRect expected;
};

class BoardImageDrawRect : public ::testing::TestWithParam<DrawRectCase> {};

TEST_P(BoardImageDrawRect, PlacesThePicture)
{
    const DrawRectCase &c = GetParam();
    EXPECT_EQ(DrawRect(c.picture, c.control, c.stretch, c.center), c.expected);

    // The same through the control's own settings.
    TBoardImage board;
    // Auto-size goes off before the picture is set, because setPicture would otherwise give the
    // control the picture's size.
    board.setAutoSize(false);
    board.setPicture(solidPicture(c.picture.width(), c.picture.height()));
    board.resize(c.control);
    board.setStretch(c.stretch);
    board.setCenter(c.center);
    EXPECT_EQ(board.DrawRect(), c.expected);
}

// Stretch wins when both flags are set, as the first case shows. Centring halves the difference on
// each axis: (500 - 600) / 2 = -50 and (200 - 274) / 2 = -37. An odd difference loses its half:
// (200 - 101) / 2 gives 49 and (100 - 51) / 2 gives 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardImageDrawRect,
    ::testing::Values(
        DrawRectCase{"stretchFillsTheControl", {600, 274}, {500, 200}, true, true, {0, 0, 500, 200}},
        DrawRectCase{"stretchSmallPicture", {20, 10}, {500, 200}, true, false, {0, 0, 500, 200}},
        DrawRectCase{"centreLargerPicture", {600, 274}, {500, 200}, false, true, {-50, -37, 600, 274}},
        DrawRectCase{"centreSmallerPicture", {101, 51}, {200, 100}, false, true, {49, 24, 101, 51}},
        DrawRectCase{"plain", {600, 274}, {500, 200}, false, false, {0, 0, 600, 274}}),
    caseName);

TEST(BoardImage, StretchedPictureFillsTheControlOpaquely)
{
    QWidget form;
    form.resize(300, 200);
    auto *board = new TBoardImage(&form);
    board->setAutoSize(false);
    board->setCenterOnForm(false);
    board->resize(120, 80);
    board->setPicture(solidPicture(10, 10, Qt::red));
    // The attribute promises Qt that the control paints all its pixels, so nothing is drawn behind
    // it. A 10 x 10 picture in a 120 x 80 control cannot keep that promise until it is stretched.
    EXPECT_FALSE(board->testAttribute(Qt::WA_OpaquePaintEvent));
    board->setStretch(true);
    EXPECT_TRUE(board->testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage shown = board->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
    // This is the last pixel of the 120 x 80 control, so together with (0, 0) it shows the stretch
    // reaching both corners.
    EXPECT_EQ(shown.pixel(119, 79), qRgb(255, 0, 0));

    // Transparency withdraws the promise even though the picture is still stretched.
    board->setTransparent(true);
    EXPECT_FALSE(board->testAttribute(Qt::WA_OpaquePaintEvent));
}

// A null picture has no size to follow, so the control stays at 105 x 105. Following a real
// picture changes the size and leaves the position alone.
TEST(BoardImage, AutoSizeFollowsAPictureWithASize)
{
    QWidget form;
    auto *board = new TBoardImage(&form);
    board->move(30, 40);
    board->setPicture(QImage());
    EXPECT_EQ(board->geometry(), QRect(30, 40, 105, 105));
    board->setPicture(solidPicture(600, 274));
    EXPECT_EQ(board->geometry(), QRect(30, 40, 600, 274));
    // The ratio is height divided by width. It follows the picture even with auto-size off, as 50
    // / 100 = 0.5 shows below.
    EXPECT_DOUBLE_EQ(board->AspectRatio(), 274.0 / 600.0);

    // With auto-size off the size stays.
    board->setAutoSize(false);
    board->setPicture(solidPicture(100, 50));
    EXPECT_EQ(board->size(), QSize(600, 274));
    EXPECT_DOUBLE_EQ(board->AspectRatio(), 0.5);
}

TEST(BoardImage, WithoutAPictureTheSizeStaysWhenShownOrResized)
{
    TBoardImage alone;
    alone.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alone));
    EXPECT_EQ(alone.size(), QSize(105, 105));

    QWidget form;
    form.resize(400, 300);
    auto *board = new TBoardImage(&form);
    board->setCenterOnForm(false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    paint(board);
    EXPECT_EQ(board->size(), QSize(105, 105));
    board->resize(200, 150);
    EXPECT_EQ(board->size(), QSize(200, 150));
    // Switching auto-size off and on again must not shrink the control to the empty picture's 0 x
    // 0.
    board->setAutoSize(false);
    board->setAutoSize(true);
    EXPECT_EQ(board->size(), QSize(200, 150));
}

// Width and height are passed in and may be overwritten. An empty picture leaves 70 x 60 alone in
// design mode and turns it into 0 x 0 otherwise. The picture's size is reported even with AutoSize
// off.
TEST(BoardImage, CanAutoSizeKeepsTheSizeOnlyForAnEmptyPictureInDesignMode)
{
    TBoardImage board;
    int width = 70;
    int height = 60;
    board.setDesignMode(true);
    EXPECT_TRUE(board.CanAutoSize(width, height));
    EXPECT_EQ(QSize(width, height), QSize(70, 60));
    board.setDesignMode(false);
    EXPECT_TRUE(board.CanAutoSize(width, height));
    EXPECT_EQ(QSize(width, height), QSize(0, 0));
    board.setAutoSize(false);
    board.setPicture(solidPicture(30, 20));
    EXPECT_TRUE(board.CanAutoSize(width, height));
    EXPECT_EQ(QSize(width, height), QSize(30, 20));
}

TEST(BoardImage, SettingAValueItAlreadyHasRequestsNoRepaint)
{
    TBoardImage board;
    // The counter is compared with its value after construction, so requests made while
    // constructing do not matter.
    const int before = board.repaintRequests();
    board.setStretch(false);
    board.setCenter(false);
    board.setTransparent(false);
    board.setScale(true);
    EXPECT_EQ(board.repaintRequests(), before);
    board.setStretch(true);
    EXPECT_EQ(board.repaintRequests(), before + 1);
}

TEST(BoardImage, CentresInTheParentAtEveryPaintAndRecordsTheFirstPosition)
{
    QWidget form;
    form.resize(889, 645);
    auto *board = new TBoardImage(&form);
    board->setAutoSize(false);
    // The position is set before the form is shown, so the first paint finds the board at (166,
    // 122) and records that before centring moves it.
    board->setGeometry(166, 122, 600, 274);
    form.show();
    paint(board);
    EXPECT_TRUE(board->PositionRecorded());
    EXPECT_EQ(QPoint(board->RecordedLeft(), board->RecordedTop()), QPoint(166, 122));
    // The frame's size depends on the platform, so the expected position is worked out from the
    // actual outer size. Without a frame it would be (144, 185).
    const QSize outer = form.frameGeometry().size();
    EXPECT_EQ(board->pos(), QPoint((outer.width() - 600) / 2, (outer.height() - 274) / 2));

    // A new form size moves the board at the next paint, while the recorded position stays that of
    // the first.
    form.resize(1000, 700);
    paint(board);
    EXPECT_EQ(board->x(), (form.frameGeometry().width() - 600) / 2);
    EXPECT_EQ(QPoint(board->RecordedLeft(), board->RecordedTop()), QPoint(166, 122));
}

// The board centres by the outer size of its window whether it sits in the window itself or
// in a main window's client area below the menu bar.
TEST(BoardImage, CentresByTheWindowsOuterSizeBelowAMenuBar)
{
    QMainWindow window;
    window.menuBar()->addMenu("&File");
    auto *client = new QWidget;
    window.setCentralWidget(client);
    window.resize(889, 645);
    auto *board = new TBoardImage(client);
    board->setAutoSize(false);
    board->setGeometry(166, 122, 600, 274);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Without a menu bar that takes up height, this test could not tell the window's outer size
    // from the client area's.
    ASSERT_GT(client->y(), 0);
    paint(board);
    const QSize outer = window.frameGeometry().size();
    EXPECT_EQ(board->pos(), QPoint((outer.width() - 600) / 2, (outer.height() - 274) / 2));
}

// An ordinary child widget counts with its own size: (889 - 600) / 2 = 144 and (645 - 274) / 2 =
// 185. The form's 1000 x 700 would give 200 and 213.
TEST(BoardImage, CentresInAChildParentBySize)
{
    QWidget form;
    form.resize(1000, 700);
    auto *area = new QWidget(&form);
    area->setGeometry(0, 0, 889, 645);
    auto *board = new TBoardImage(area);
    board->setAutoSize(false);
    board->setGeometry(0, 0, 600, 274);
    form.show();
    paint(board);
    EXPECT_EQ(board->pos(), QPoint(144, 185));
}

// The height follows the width by the picture's ratio, 300 * 274 / 600 = 137, replacing the 50
// that was set. The position stays although CenterOnForm is on by default.
TEST(BoardImage, DesignModeScalesTheHeightAndDoesNotCentre)
{
    QWidget form;
    form.resize(889, 645);
    auto *board = new TBoardImage(&form);
    board->setDesignMode(true);
    board->setAutoSize(false);
    board->setPicture(solidPicture(600, 274));
    board->setGeometry(10, 20, 300, 50);
    form.show();
    paint(board);
    EXPECT_EQ(board->geometry(), QRect(10, 20, 300, 137));

    // Without Scale the height stays as set.
    board->setScale(false);
    board->resize(300, 50);
    paint(board);
    EXPECT_EQ(board->size(), QSize(300, 50));
}

TEST(BoardImage, DesignModeDrawsADashedFrame)
{
    TBoardImage board;
    board.setDesignMode(true);
    board.setAutoSize(false);
    board.setScale(false);
    board.resize(40, 30);
    QImage shown = board.grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
    // Counting black pixels in the top row proves dashes without fixing their length.
    int framePixels = 0;
    for (int x = 0; x < 40; ++x)
        framePixels += shown.pixel(x, 0) == qRgb(0, 0, 0);
    EXPECT_GT(framePixels, 5);
    EXPECT_LT(framePixels, 40);  // dashed, not solid
}

TEST(BoardImage, StartTourDeliversEnterClickAndLeaveToFirst)
{
    QWidget form;
    auto *board = new TBoardImage(&form);
    auto *first = new TBoardHighlight(board);
    // Keeps the click from opening a popup window.
    first->setCreatePopup(false);
    QStringList events;
    // The text records whether the highlight was already lit, which proves that the enter comes
    // before the click.
    first->setOnClick([&](QObject *) { events << (first->Lit() ? "click while lit" : "click"); });
    board->setFirst(first);

    TStartTourEvent tour;
    EXPECT_TRUE(QCoreApplication::sendEvent(board, &tour));
    EXPECT_EQ(events, QStringList({"click while lit"}));
    // sendEvent returns after the event has been handled, so this is the state at the end of the
    // tour step.
    EXPECT_TRUE(first->Lit());
}

// A child highlight is not picked by itself; it has to be set as First. The event still counts as
// handled, and a plain QEvent of this type is enough.
TEST(BoardImage, StartTourWithoutFirstDoesNothing)
{
    QWidget form;
    auto *board = new TBoardImage(&form);
    auto *highlight = new TBoardHighlight(board);
    highlight->setCreatePopup(false);
    QEvent tour(WM_STARTTOUR);
    EXPECT_TRUE(QCoreApplication::sendEvent(board, &tour));
    EXPECT_FALSE(highlight->Lit());
}

} // namespace
