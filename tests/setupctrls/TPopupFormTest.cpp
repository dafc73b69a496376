/*
 * Checks the popup window a highlight opens, first through the plain geometry functions and then
 * with real windows on the board fixture. ShowPopup moves the highlight's panel into the popup,
 * above the memo, buttons and status bar, and places the window by the panel's offset from the
 * board. Highlights with the same caption form a group that lights, darkens and becomes active
 * together. Closing hides the popup and keeps the object, so it can be shown again.
 */
#include "BoardFixture.h"
#include "NamedCase.h"
#include "PaintedPicture.h"
#include "PopupGeometry.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

namespace {

// The client height is the panel's height plus the memo's plus 51: 88 + 58 + 51 = 197. From the
// bottom up come 19 rows of status bar, 25 of buttons, a gap of 6 and the memo. Next is centred at
// (240 - 58) / 2 = 91. The 58 passed in is the memo's height; the buttons happen to be 58 wide as
// well.
TEST(PopupGeometry, ControlsOfA240By88Panel)
{
    EXPECT_EQ(PopupClientHeight(88, 58), 197);
    EXPECT_EQ(PopupClientHeight(49, 58), 158);
    const PopupControlRects rects = PopupControlLayout({240, 197}, 58);
    EXPECT_EQ(rects.memo, QRect(6, 89, 228, 58));
    EXPECT_EQ(rects.previous, QRect(6, 153, 58, 25));
    EXPECT_EQ(rects.next, QRect(91, 153, 58, 25));
    EXPECT_EQ(rects.done, QRect(176, 153, 58, 25));
    EXPECT_EQ(rects.status, QRect(0, 178, 240, 19));
}

struct PopupPositionCase {
    const char *name;
    QRect board;
    // Where the board stood at its first paint; empty when the parent is not a board image.
    std::optional<QPoint> recorded;
    // The panel's designed position; empty for a popup without a panel.
    std::optional<QPoint> panel;
    QPoint expected;
};

class PopupPositions : public ::testing::TestWithParam<PopupPositionCase> {};

TEST_P(PopupPositions, KeepThePanelsDesignedOffset)
{
    const PopupPositionCase &c = GetParam();
    EXPECT_EQ(PopupPosition(c.board, c.recorded, c.panel), c.expected);
}

// The popup stands as far from the board's present place as the panel did from the recorded one:
// 208 + (369 - 166) = 411 and 180 + (344 - 122) = 402. Without a recorded place it takes the
// board's own corner. Without a panel it goes 38 below the board: 180 + 274 + 38 = 492.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupPositions,
    ::testing::Values(
        PopupPositionCase{"boardMovedByCentring", {208, 180, 600, 274}, QPoint(166, 122), QPoint(369, 344), {411, 402}},
        PopupPositionCase{"boardNotMoved", {166, 122, 600, 274}, QPoint(166, 122), QPoint(369, 344), {369, 344}},
        PopupPositionCase{"parentNotABoardImage", {208, 180, 600, 274}, std::nullopt, QPoint(369, 344), {208, 180}},
        PopupPositionCase{"noPanelBelowTheBoard", {208, 180, 600, 274}, QPoint(166, 122), std::nullopt, {208, 492}}),
    caseName);

struct ScreenCase {
    const char *name;
    QRect outer;
    QPoint expected;
};

class PopupOnScreen : public ::testing::TestWithParam<ScreenCase> {};

// A negative edge is set to 0 and then left alone, even if the window is too wide. Otherwise a
// window past the far edge is moved back until it ends there, which can make its position
// negative.
TEST_P(PopupOnScreen, OneCorrectionPerAxis)
{
    const ScreenCase &c = GetParam();
    EXPECT_EQ(KeepOnScreen(c.outer, {1024, 768}), c.expected);
}

// On the 1024 x 768 screen, 1024 - 244 = 780 and 768 - 201 = 567. A window 1100 wide goes to 0
// from -30, but to 1024 - 1100 = -76 from 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupOnScreen,
    ::testing::Values(
        ScreenCase{"inside", {100, 200, 244, 201}, {100, 200}},
        ScreenCase{"negativeLeft", {-30, 200, 244, 201}, {0, 200}},
        ScreenCase{"negativeLeftAndTooWide", {-30, 200, 1100, 201}, {0, 200}},
        ScreenCase{"pastTheRightEdge", {900, 200, 244, 201}, {780, 200}},
        ScreenCase{"widerThanTheScreen", {10, 200, 1100, 201}, {-76, 200}},
        ScreenCase{"negativeTop", {100, -5, 244, 201}, {100, 0}},
        ScreenCase{"pastTheBottom", {100, 700, 244, 201}, {100, 567}},
        ScreenCase{"tallerThanTheScreen", {100, 10, 244, 800}, {100, -32}}),
    caseName);

struct PanelPopupCase {
    const char *name;
    QSize panel;
    int memoHeight;
    QSize client;
};

// BoardFixture is a fixture already, so the parameter comes in through WithParamInterface instead
// of TestWithParam.
class PanelPopup : public BoardFixture, public ::testing::WithParamInterface<PanelPopupCase> {};

TEST_P(PanelPopup, HoldsThePanelAboveMemoButtonsAndStatusBar)
{
    const PanelPopupCase &c = GetParam();
    TRadioPanel *panel = addPanel("RangePanel", {480, 300, c.panel.width(), c.panel.height()});
    panel->setMemoHeight(c.memoHeight);
    panel->setLines({"Outputs are selectable.", "", "Select the range."});
    // These anchors take effect once the panel is in the popup, which is checked below.
    panel->setFinalAnchors(TAnchors(akLeft) | akTop | akRight);
    int activations = 0;
    panel->setOnActivate([&](QObject *) { ++activations; });
    TBoardHighlight *highlight = addHighlight("RangeHighlight1", "Output &Range");
    highlight->setRadioPanel(panel);
    showBoard();

    highlight->ShowPopup();
    TPopupForm *popup = highlight->Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->size(), c.client);
    // The client size is also the minimum, so the window can grow but not shrink below its
    // contents.
    EXPECT_EQ(popup->minimumSize(), c.client);
    EXPECT_EQ(popup->OuterSize(), popup->frameGeometry().size());
    // The ampersand that marks the shortcut in the caption is left out of the title.
    EXPECT_EQ(popup->windowTitle(), "Output Range");
    // The tag is 1 for this highlight and 0 for one of type htOptions. It tells popups with equal
    // titles apart.
    EXPECT_EQ(popup->Tag(), 1);
    EXPECT_EQ(popup->Highlight(), highlight);
    EXPECT_TRUE(popup->windowFlags().testFlags(Qt::Tool | Qt::WindowStaysOnTopHint));

    // The panel itself moves into the popup, to its top left corner; no copy is made.
    EXPECT_EQ(panel->parentWidget(), popup);
    EXPECT_EQ(panel->geometry(), QRect(QPoint(0, 0), c.panel));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->InPopup());
    EXPECT_EQ(panel->Anchors(), TAnchors(akLeft) | akTop | akRight);

    const PopupControlRects rects = PopupControlLayout(c.client, c.memoHeight);
    EXPECT_EQ(popup->StatusMemo()->geometry(), rects.memo);
    // One row is left free between the panel and the memo.
    EXPECT_EQ(popup->StatusMemo()->geometry().top(), c.panel.height() + 1);
    EXPECT_EQ(popup->PreviousButton()->geometry(), rects.previous);
    EXPECT_EQ(popup->NextButton()->geometry(), rects.next);
    EXPECT_EQ(popup->DoneButton()->geometry(), rects.done);
    EXPECT_EQ(popup->PopupStatus()->geometry(), rects.status);
    EXPECT_EQ(popup->StatusMemo()->toPlainText(), "Outputs are selectable.\n\nSelect the range.");
    EXPECT_TRUE(popup->StatusMemo()->isReadOnly());
    EXPECT_EQ(panel->LinkedMemo(), popup->StatusMemo());

    // The popup takes the focus: the panel's activation handler runs and the circle is brightest.
    ASSERT_TRUE(waitForFocus(popup));
    // With a panel in the popup the focus goes to the panel, not to a button.
    EXPECT_TRUE(panel->hasFocus());
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(highlight->PopupActive());

    // The popup grows with its frame; the anchored controls follow.
    popup->resize(c.client + QSize(60, 40));
    // Anchored left and right, the panel widens by 60. The Done button moves by both amounts, and
    // the memo grows by both.
    EXPECT_EQ(panel->width(), c.panel.width() + 60);
    EXPECT_EQ(popup->DoneButton()->geometry(), rects.done.translated(60, 40));
    EXPECT_EQ(popup->StatusMemo()->geometry(), rects.memo.adjusted(0, 0, 60, 40));

    // A later change of the lines does not reach the memo.
    panel->setLines({"changed"});
    EXPECT_EQ(popup->StatusMemo()->toPlainText(), "Outputs are selectable.\n\nSelect the range.");
}

// The memo's height feeds into the client height: 49 + 58 + 51 = 158, but 49 + 90 + 51 = 190.
INSTANTIATE_TEST_SUITE_P(Panels, PanelPopup,
                         ::testing::Values(PanelPopupCase{"rangePanel", {240, 88}, 58, {240, 197}},
                                           PanelPopupCase{"jumperPanel", {240, 49}, 58, {240, 158}},
                                           PanelPopupCase{"tallMemo", {240, 49}, 90, {240, 190}}),
                         caseName);

TEST_F(BoardFixture, PopupWithoutPanelOpensBelowTheBoard)
{
    TBoardHighlight *highlight = addHighlight("Info", "&Info", htOptions);
    showBoard();
    highlight->ShowPopup();
    TPopupForm *popup = highlight->Popup();
    ASSERT_NE(popup, nullptr);
    // The outer size is fixed at 194 x 141 whatever frame the platform adds, 38 below the board's
    // lower edge.
    EXPECT_EQ(popup->frameGeometry(), QRect(board->x(), board->y() + board->height() + 38, 194, 141));
    EXPECT_EQ(popup->minimumSize(), popup->size());
    EXPECT_EQ(popup->StatusMemo()->height(), 58);
    // The button's 25 rows end where the status bar's 19 begin: 25 + 19 = 44.
    EXPECT_EQ(popup->DoneButton()->geometry().top(), popup->height() - 44);
    EXPECT_EQ(popup->Tag(), 0);
    ASSERT_TRUE(waitForFocus(popup));
    // Without a panel the Done button takes the focus.
    EXPECT_TRUE(popup->DoneButton()->hasFocus());
}

TEST_F(BoardFixture, SmallPanelGetsTheMinimumOuterSize)
{
    TRadioPanel *panel = addPanel("SmallPanel", {480, 300, 100, 20});
    TBoardHighlight *highlight = addHighlight("Small", "Small");
    highlight->setRadioPanel(panel);
    showBoard();
    highlight->ShowPopup();
    const TPopupForm *popup = highlight->Popup();
    const QSize frame = popup->OuterSize() - popup->size();
    // The width is raised from the panel's 100 to 194 outside. The height still follows the
    // contents, 20 + 58 + 51 = 129 plus the frame.
    EXPECT_EQ(popup->OuterSize(), QSize(194, 20 + 58 + 51 + frame.height()));
    EXPECT_EQ(popup->minimumSize(), popup->size());
}

TEST_F(BoardFixture, PopupKeepsThePanelsOffsetFromTheCentredBoard)
{
    // The board stood at (166, 122) at its first paint and was centred to (208, 180).
    board->setGeometry(166, 122, 600, 274);
    // Place and centring are set before the board is shown, so the first paint records (166, 122).
    board->setCenterOnForm(true);
    TRadioPanel *panel = addPanel("HighLevelPanel", {369, 344, 240, 49});
    TBoardHighlight *highlight = addHighlight("HighLevelHighlight", "&High Level");
    highlight->setRadioPanel(panel);
    showBoard();
    // An outer size of 1016 x 634 centres the 600 x 274 board at (208, 180).
    const QSize frame = form.frameGeometry().size() - form.size();
    form.resize(QSize(1016, 634) - frame);
    // Centring happens in a paint, so one is forced after the resize.
    QImage canvas(form.size(), QImage::Format_ARGB32_Premultiplied);
    form.render(&canvas);
    // The popup's position is worked out from both of these, so the test stops here if either is
    // off.
    ASSERT_EQ(board->pos(), QPoint(208, 180));
    ASSERT_EQ(QPoint(board->RecordedLeft(), board->RecordedTop()), QPoint(166, 122));

    highlight->ShowPopup();
    // 208 + (369 - 166) = 411 and 180 + (344 - 122) = 402.
    EXPECT_EQ(highlight->Popup()->pos(), QPoint(411, 402));
}

TEST_F(BoardFixture, PopupIsKeptOnTheScreen)
{
    // The limits come from the whole primary screen, so the test does not depend on its
    // resolution.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // With 100 columns left for a panel 240 wide, the popup would run past the right edge. The
    // second panel starts left of the screen and close to its bottom, so both axes are corrected.
    TRadioPanel *right = addPanel("RightPanel", {screen.width() - 100, 300, 240, 49});
    TRadioPanel *left = addPanel("LeftPanel", {-80, screen.height() - 20, 240, 49});
    TBoardHighlight *pastRight = addHighlight("PastRight", "Past right");
    TBoardHighlight *pastLeft = addHighlight("PastLeft", "Past left");
    pastRight->setRadioPanel(right);
    pastLeft->setRadioPanel(left);
    showBoard();

    pastRight->ShowPopup();
    const QRect rightOuter = pastRight->Popup()->frameGeometry();
    EXPECT_EQ(rightOuter.topLeft(), QPoint(screen.width() - rightOuter.width(), 300));
    pastLeft->ShowPopup();
    const QRect leftOuter = pastLeft->Popup()->frameGeometry();
    EXPECT_EQ(leftOuter.topLeft(), QPoint(0, screen.height() - leftOuter.height()));
}

TEST_F(BoardFixture, AFormWithTheCaptionAndTagOfThePopupPreventsIt)
{
    // This window is never shown; its title and tag are enough to stop the popup.
    QWidget existing;
    existing.setWindowTitle("High Level");
    existing.setProperty("Tag", 1);
    TBoardHighlight *settings = addHighlight("HighLevel", "&High Level");
    TBoardHighlight *options = addHighlight("HighLevelOption", "&High Level", htOptions);
    showBoard();
    settings->ShowPopup();
    EXPECT_EQ(settings->Popup(), nullptr);
    // The options popup has the same title but tag 0, so the existing form with tag 1 does not
    // prevent it.
    options->ShowPopup();
    EXPECT_NE(options->Popup(), nullptr);
}

TEST_F(BoardFixture, DoneClosesThePopupAndDarkensTheGroup)
{
    TBoardHighlight *first = addHighlight("Range1", "Output &Range");
    TBoardHighlight *second = addHighlight("Range2", "Output &Range");
    showBoard();
    // Entering lights the group and the click pins it. Both come before Done, so the closing has a
    // state to undo.
    first->MouseEnter(0);
    first->Click();
    ASSERT_TRUE(first->Pinned());
    ASSERT_TRUE(second->Lit());
    TPopupForm *popup = first->Popup();
    // The popup is moved and enlarged, so that the geometry found later cannot be taken for the
    // computed one.
    popup->move(480, 310);
    popup->resize(popup->size() + QSize(10, 10));
    const QRect geometry = popup->frameGeometry();
    QTest::mouseClick(popup->DoneButton(), Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(first->Lit());
    EXPECT_FALSE(second->Lit());

    // Shown again it is where it was and as large as it was, and not pinned.
    second->MouseEnter(0);
    EXPECT_EQ(first->Popup(), popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->frameGeometry(), geometry);
    EXPECT_FALSE(first->Pinned());
}

TEST_F(BoardFixture, ActivationFollowsThePopupWindow)
{
    TRadioPanel *panel = addPanel("RangePanel", {480, 300, 240, 49});
    QStringList events;
    panel->setOnActivate([&](QObject *) { events << "activate"; });
    panel->setOnDeactivate([&](QObject *) { events << "deactivate"; });
    TBoardHighlight *first = addHighlight("Range1", "Output &Range");
    // This highlight has no panel of its own but shares the caption, so it must follow the same
    // popup.
    TBoardHighlight *second = addHighlight("Range2", "Output &Range");
    first->setRadioPanel(panel);
    showBoard();
    first->ShowPopup();
    ASSERT_TRUE(waitForFocus(first->Popup()));
    EXPECT_TRUE(first->PopupActive());
    EXPECT_TRUE(second->PopupActive());

    // Moving the focus back to the board's window deactivates the popup without closing it.
    form.activateWindow();
    ASSERT_TRUE(waitForFocus(&form));
    EXPECT_FALSE(first->PopupActive());
    EXPECT_FALSE(second->PopupActive());
    // The list is compared as a whole, so a handler that ran twice would fail here.
    EXPECT_EQ(events, QStringList({"activate", "deactivate"}));
}

} // namespace

namespace {

// Ways a pinned, active popup goes away.
struct CloseCase {
    const char *name;
    // A plain function pointer, so the lambdas in the cases cannot capture; what they need comes
    // in as arguments.
    void (*close)(BoardFixture &fixture, TPopupForm *popup);
};

struct PopupDeactivation : BoardFixture, ::testing::WithParamInterface<CloseCase> {};

// Whatever the focus does afterwards (no window manager moves it), a popup that goes away is no
// longer active: the circles drop their brightest image and the panel hears of it.
TEST_P(PopupDeactivation, AClosedPopupIsNoLongerActive)
{
    TRadioPanel *panel = addPanel("RangePanel", {480, 300, 240, 49});
    QStringList events;
    panel->setOnActivate([&](QObject *) { events << "activate"; });
    panel->setOnDeactivate([&](QObject *) { events << "deactivate"; });
    TBoardHighlight *first = addHighlight("Range1", "Output &Range");
    TBoardHighlight *second = addHighlight("Range2", "Output &Range");
    first->setRadioPanel(panel);
    showBoard();
    first->MouseEnter(0);
    first->Click();
    TPopupForm *popup = first->Popup();
    // The popup has to be active first, otherwise there would be no deactivation to see.
    ASSERT_TRUE(waitForFocus(popup));
    ASSERT_TRUE(second->PopupActive());

    GetParam().close(*this, popup);
    ASSERT_FALSE(popup->isVisible());
    EXPECT_FALSE(first->PopupActive());
    EXPECT_FALSE(second->PopupActive());
    // One deactivation for each way of closing, even where the focus changes as well.
    EXPECT_EQ(events, QStringList({"activate", "deactivate"}));
    // Closing also puts the circles out; a popup merely hidden leaves them lit, not brightest.
    for (TBoardHighlight *highlight : {first, second})
        EXPECT_EQ(paintedPicture(*highlight), highlight->Lit() ? highlight->LitImage() : highlight->NormalImage())
            << highlight->objectName().toStdString();

    // Shown again and focused, it is active again.
    popup->show();
    popup->activateWindow();
    // Activation arrives through the event loop, so the test polls for it instead of checking at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([first] { return first->PopupActive(); }));
    EXPECT_EQ(events, QStringList({"activate", "deactivate", "activate"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PopupDeactivation,
    ::testing::Values(
        CloseCase{"Done", [](BoardFixture &, TPopupForm *popup) { QTest::mouseClick(popup->DoneButton(), Qt::LeftButton); }},
        CloseCase{"CloseOnLeave",
                  [](BoardFixture &fixture, TPopupForm *popup) {
                      // The pointer has to be inside the popup before it can leave, so the hover
                      // comes before the move away.
                      popup->setCloseOnLeave(true);
                      BoardFixture::hover(popup);
                      fixture.moveElsewhere();
                  }},
        CloseCase{"Hide", [](BoardFixture &, TPopupForm *popup) { popup->hide(); }}),
    caseName);

} // namespace
