/*
 * Drives a TRadioPanel through its setters and reads back its state, its geometry, its repaint
 * count and the pixels it paints. The popup tests share a fixture that hands one panel from a main
 * window to a popup, because FinalAnchors acts differently before and after that handover. The
 * design mode and bevel tests take their inputs and expectations from parameters. Only the focus
 * test has to wait for an active window; the painting tests draw straight into an image.
 */
#include "TRadioPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include "NamedCase.h"

#include <gtest/gtest.h>

namespace {

// A child that nobody has shown or hidden would appear together with its window, so isHidden()
// after window.show() proves that the panel starts out explicitly hidden. The panel is declared
// after the window so that it is destroyed first and leaves the window's child list; in the other
// order the window would delete a stack object.
TEST(RadioPanel, NewPanelIsHiddenFlatAndUncaptioned)
{
    QWidget window;
    TRadioPanel panel(&window);
    window.show();
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.size(), QSize(194, 100));
    EXPECT_EQ(panel.MemoHeight(), 58);
    EXPECT_EQ(panel.FinalAnchors(), TAnchors(akLeft) | akTop);
    EXPECT_EQ(panel.Anchors(), TAnchors(akLeft) | akTop);
    EXPECT_EQ(panel.Color(), clBtnFace);
    EXPECT_FALSE(panel.RadioEnabled());
    EXPECT_TRUE(panel.Lines().isEmpty());
    EXPECT_FALSE(panel.InPopup());
    EXPECT_EQ(panel.LinkedMemo(), nullptr);

    // Flat and without text: every pixel is the button face.
    const QImage picture = panel.grab().toImage();
    const QRgb face = toQColor(clBtnFace).rgb();
    // ASSERT stops at the first wrong pixel, so a bad 194 x 100 picture gives one message instead
    // of up to 19,400.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(picture.pixel(x, y), face) << x << "," << y;
}

TEST(RadioPanel, LinesAreThePanelsOwnCopy)
{
    TRadioPanel panel;
    QStringList given{"first", "", "third"};
    panel.setLines(given);
    given.clear();
    EXPECT_EQ(panel.Lines(), QStringList({"first", "", "third"}));

    // The same through the property, as a window description sets it.
    QStringList described{"one line"};
    panel.setProperty("Lines", described);
    described[0] = "changed";
    EXPECT_EQ(panel.Lines(), QStringList({"one line"}));
}

// A popup sized for the panel, as the highlight builds it: the panel at (0, 0), the client area
// MemoHeight + 51 higher than the panel.
struct RadioPanelInPopup : ::testing::Test {
    QWidget mainWindow;
    QWidget popup;
    // A raw pointer is enough: the current parent deletes the panel, which is mainWindow until
    // moveIntoPopup() and popup afterwards.
    TRadioPanel *panel = new TRadioPanel(&mainWindow);

    // The popup gets its size before the panel joins it, so both are 240 wide when the anchors are
    // set and the right margin is 0. With the default MemoHeight the popup is 88 + 58 + 51 = 197
    // high. FinalAnchors is copied into Anchors before InPopup is switched on.
    void moveIntoPopup()
    {
        panel->resize(240, 88);
        panel->move(0, 0);
        panel->setVisible(true);
        popup.resize(panel->width(), panel->height() + panel->MemoHeight() + 51);
        panel->setParent(&popup);
        panel->setAnchors(panel->FinalAnchors());
        panel->setInPopup(true);
        popup.show();
    }
};

TEST_F(RadioPanelInPopup, FinalAnchorsBeforeTheMoveOnlyStoreTheSet)
{
    const TAnchors stretch = TAnchors(akLeft) | akTop | akRight;
    panel->setFinalAnchors(stretch);
    EXPECT_EQ(panel->FinalAnchors(), stretch);
    EXPECT_EQ(panel->Anchors(), TAnchors(akLeft) | akTop);

    moveIntoPopup();
    EXPECT_EQ(popup.size(), QSize(240, 197));
    EXPECT_EQ(panel->Anchors(), stretch);
    // With a right margin of 0 the panel's right edge follows the popup from 240 to 300; its
    // height stays 88 because akBottom is not in the set.
    popup.resize(300, 197);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 300, 88));
}

TEST_F(RadioPanelInPopup, FinalAnchorsInThePopupApplyAtOnce)
{
    moveIntoPopup();
    popup.resize(260, 197);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 240, 88));

    // The margin counts from the moment the anchor is set: 260 - 240 = 20 pixels stay free, so a
    // popup 300 wide gives a panel 280 wide.
    panel->setFinalAnchors(TAnchors(akLeft) | akTop | akRight);
    EXPECT_EQ(panel->Anchors(), TAnchors(akLeft) | akTop | akRight);
    popup.resize(300, 197);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 280, 88));
}

class RadioPanelDesignMode : public ::testing::TestWithParam<bool> {};

TEST_P(RadioPanelDesignMode, FirstPaintHidesThePanelOnlyInDesignMode)
{
    const bool design = GetParam();
    QWidget form;
    form.resize(300, 200);
    TRadioPanel panel(&form);
    panel.setDesignMode(design);
    panel.setVisible(true);
    form.show();
    QImage canvas(form.size(), QImage::Format_ARGB32_Premultiplied);
    // render() paints at once, so the effect of the paint can be checked without running the event
    // loop.
    form.render(&canvas);
    EXPECT_EQ(panel.DesignHidden(), design);
    EXPECT_EQ(panel.isHidden(), design);

    // A later paint leaves a panel shown again alone.
    panel.setVisible(true);
    form.render(&canvas);
    EXPECT_FALSE(panel.isHidden());
}

INSTANTIATE_TEST_SUITE_P(RunAndDesign, RadioPanelDesignMode, ::testing::Bool());

struct BevelCase {
    const char *name;
    TBorderStyle border;
    TBevelCut outer;
    TBevelCut inner;
    int bevelWidth;
    int borderWidth;
    TColor topLeft;      // colour of pixel (0, 0)
    TColor bottomRight;  // colour of the last pixel
    QPoint face;         // the first pixel of the plain face
};

class RadioPanelBevels : public ::testing::TestWithParam<BevelCase> {};

// The last two checks fix where the face begins: its first pixel is red and the one diagonally
// before it is not. In "both", the outer bevel of 1, the border of 2 and the inner bevel of 1 put
// the face at (4, 4).
TEST_P(RadioPanelBevels, DrawsBorderAndBevelsInsideTheColor)
{
    const BevelCase &c = GetParam();
    TRadioPanel panel;
    panel.resize(40, 30);
    panel.setColor(clRed);
    panel.setBorderStyle(c.border);
    panel.setBevelOuter(c.outer);
    panel.setBevelInner(c.inner);
    panel.setBevelWidth(c.bevelWidth);
    panel.setBorderWidth(c.borderWidth);
    const QImage picture = panel.grab().toImage();
    EXPECT_EQ(picture.pixel(0, 0), toQColor(c.topLeft).rgb());
    EXPECT_EQ(picture.pixel(39, 29), toQColor(c.bottomRight).rgb());
    EXPECT_EQ(picture.pixel(c.face), toQColor(clRed).rgb());
    EXPECT_NE(picture.pixel(c.face - QPoint(1, 1)), toQColor(clRed).rgb());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RadioPanelBevels,
    ::testing::Values(
        BevelCase{"raised", bsNone, bvRaised, bvNone, 1, 0, clBtnHighlight, clBtnShadow, {1, 1}},
        BevelCase{"lowered", bsNone, bvLowered, bvNone, 2, 0, clBtnShadow, clBtnHighlight, {2, 2}},
        BevelCase{"single", bsSingle, bvNone, bvNone, 1, 0, clBlack, clBlack, {1, 1}},
        BevelCase{"both", bsNone, bvRaised, bvLowered, 1, 2, clBtnHighlight, clBtnShadow, {4, 4}}),
    caseName);

// MemoHeight and Lines do take new values here, yet must not cost a repaint. The closing change to
// red shows that the counter works, so the zero before it means something.
TEST(RadioPanel, SettersThatChangeNothingRequestNoRepaint)
{
    TRadioPanel panel;
    panel.setColor(clBtnFace);
    panel.setBevelOuter(bvNone);
    panel.setBorderStyle(bsNone);
    panel.setBevelWidth(1);
    panel.setBevelWidth(0);  // out of range: ignored
    panel.setMemoHeight(90);
    panel.setLines({"text"});
    EXPECT_EQ(panel.repaintRequests(), 0);
    panel.setColor(clRed);
    EXPECT_EQ(panel.repaintRequests(), 1);
}

TEST(RadioPanel, EnterAndExitFireWhenTheFocusCrossesThePanel)
{
    QWidget window;
    auto *outside = new QPushButton("outside", &window);
    auto *panel = new TRadioPanel(&window);
    panel->move(0, 40);
    panel->setVisible(true);
    auto *first = new QLineEdit(panel);
    auto *second = new QLineEdit(panel);
    second->move(0, 30);
    QStringList events;
    panel->setOnEnter([&](QObject *sender) { events << (sender == panel ? "enter" : "?"); });
    panel->setOnExit([&](QObject *sender) { events << (sender == panel ? "exit" : "?"); });
    outside->setFocusPolicy(Qt::StrongFocus);
    outside->setFocus();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(outside->hasFocus());

    // Moving from first to second stays inside the panel and adds no event. Focus on the panel
    // itself counts as inside too, hence the second "enter" at the end.
    first->setFocus();
    second->setFocus();
    EXPECT_EQ(events, QStringList({"enter"}));
    outside->setFocus();
    EXPECT_EQ(events, QStringList({"enter", "exit"}));
    panel->setFocus();
    EXPECT_EQ(events, QStringList({"enter", "exit", "enter"}));
}

}  // namespace
