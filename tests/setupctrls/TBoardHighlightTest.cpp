/*
 * Checks the highlight circles on a board, from the rendering of single pixels to the behaviour of
 * linked groups. Highlights with the same title and type on one board act as a group: they light
 * together, share one popup and may share one radio panel. The pointer tests place highlights
 * through the fixture, show the board, and then move the pointer with hover and moveElsewhere to
 * open, pin and close popups. Repaint requests are counted as differences, because setting up a
 * highlight may already have caused some. Design mode changes the rules, with rendering at each
 * paint and message boxes that BoxAnswer has to answer.
 */
#include "BoardFixture.h"
#include "NamedCase.h"
#include "RenderCircle.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

TEST(BoardHighlight, NewHighlightIsAYellowSettingsCircle)
{
    TBoardHighlight highlight;
    EXPECT_EQ(highlight.size(), QSize(65, 65));
    EXPECT_EQ(highlight.HighlightType(), htSettings);
    // The low byte is red and the next one green, so 0x0000FFFF is yellow.
    EXPECT_EQ(highlight.CircleColor(), 0x0000FFFFu);
    EXPECT_TRUE(highlight.CreatePopup());
    EXPECT_FALSE(highlight.Lit());
    EXPECT_FALSE(highlight.Pinned());
    EXPECT_FALSE(highlight.PopupActive());
    EXPECT_FALSE(highlight.ImagesBuilt());
    EXPECT_EQ(highlight.Popup(), nullptr);
    EXPECT_EQ(highlight.RadioPanel(), nullptr);
}

struct TypeCase {
    const char *name;
    THighlightType type;
    TColor color;
    // The strengths rise from normal through lit to lit with an active popup. They can be compared
    // exactly because 0.25, 0.5, 0.75 and 1 have exact binary forms.
    float normal;
    float lit;
    float litActive;
};

class HighlightTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(HighlightTypes, TypeSetsColourAndStrengths)
{
    const TypeCase &c = GetParam();
    TBoardHighlight highlight;
    // Sets the type by property name, through the meta-object system. A failed call would leave
    // the default htSettings in place, which the options and calibration rows would reveal.
    highlight.setProperty("HighlightType", QVariant::fromValue(c.type));
    EXPECT_EQ(highlight.HighlightType(), c.type);
    EXPECT_EQ(highlight.CircleColor(), c.color);
    EXPECT_EQ(highlight.NormalStrength(), c.normal);
    EXPECT_EQ(highlight.LitStrength(), c.lit);
    EXPECT_EQ(highlight.LitActiveStrength(), c.litActive);
}

INSTANTIATE_TEST_SUITE_P(Table, HighlightTypes,
                         ::testing::Values(TypeCase{"options", htOptions, 0x00FF0000, 0.25f, 0.5f, 1.0f},
                                           TypeCase{"settings", htSettings, 0x0000FFFF, 0.5f, 0.75f, 1.0f},
                                           // as a window description names it
                                           TypeCase{"calibration", TBoardHighlight::htCalibration,
                                                    0x000000FF, 0.5f, 0.75f, 1.0f}),
                         caseName);

// Neither setting the same type nor changing the title alters the picture, so neither asks for a
// repaint. The title "Output &Range" loses its ampersand for the caption, and its space as well
// for the item name.
TEST(BoardHighlight, SettingTheTypeItHasRequestsNoRepaint)
{
    TBoardHighlight highlight;
    const int before = highlight.repaintRequests();
    highlight.setHighlightType(htSettings);
    highlight.setTitle("Output &Range");
    EXPECT_EQ(highlight.repaintRequests(), before);
    EXPECT_EQ(highlight.PopupCaption(), "Output Range");
    EXPECT_EQ(highlight.ItemBaseName(), "OutputRange");
    highlight.setHighlightType(htOptions);
    EXPECT_EQ(highlight.repaintRequests(), before + 1);
}

// One pixel of a 65 x 65 circle rendered over a uniform grey background.
struct CirclePixelCase {
    const char *name;
    // The same value for red, green and blue of the background.
    int grey;
    float strength;
    TColor color;
    // Whether the ring turns white towards its peak, as in the image for lit with an active popup.
    bool whiteCore;
    QPoint pixel;
    QRgb expected;
};

class CirclePixels : public ::testing::TestWithParam<CirclePixelCase> {};

TEST_P(CirclePixels, RendersThePixelExactly)
{
    const CirclePixelCase &c = GetParam();
    QImage image(65, 65, QImage::Format_RGB32);
    image.fill(QColor(c.grey, c.grey, c.grey));
    RenderCircle(image, c.strength, c.color, c.whiteCore);
    EXPECT_EQ(image.pixel(c.pixel), c.expected)
        << std::hex << image.pixel(c.pixel) << " expected " << c.expected;
}

// Blue is the high byte of the three and red the low one, the reverse of qRgb's order.
constexpr TColor yellow = 0x0000FFFF;
constexpr TColor blue = 0x00FF0000;

// Each channel blends as background x (1 - a) + colour x a. At the centre with strength 0.5, a is
// 0.16 x 0.5 = 0.08, so red is 92 + 20.4 = 112 and blue is 92. On the ring's peak a is the
// strength itself: 50 + 127.5 = 177.5, which rounds to the even 178. At column 59 with strength 1,
// a is 0.75, giving 25 + 191.25 = 216 for red and 25 for blue; at column 57 it is 0.25, giving 139
// and 75.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, CirclePixels,
    ::testing::Values(
        // The centre: the inner fill 0.16 times the strength, in every image.
        CirclePixelCase{"centreNormal", 100, 0.5f, yellow, false, {32, 32}, qRgb(112, 112, 92)},
        CirclePixelCase{"centreLitActive", 100, 1.0f, yellow, true, {32, 32}, qRgb(125, 125, 84)},
        CirclePixelCase{"centreLit", 100, 0.75f, yellow, false, {32, 32}, qRgb(119, 119, 88)},
        // Column 60 lies on the ring's peak: full colour, white with the white core.
        CirclePixelCase{"ringPeakNormal", 100, 0.5f, yellow, false, {60, 32}, qRgb(178, 178, 50)},
        CirclePixelCase{"ringPeakLitActive", 100, 1.0f, yellow, true, {60, 32}, qRgb(255, 255, 255)},
        CirclePixelCase{"ringPeakLit", 100, 0.75f, blue, false, {60, 32}, qRgb(25, 25, 216)},
        // 176.5 rounds to the even 176.
        CirclePixelCase{"halfToEven", 98, 0.5f, yellow, false, {60, 32}, qRgb(176, 176, 49)},
        // The edge of the ellipse and the corners stay as they were.
        CirclePixelCase{"edge", 100, 1.0f, yellow, true, {64, 32}, qRgb(100, 100, 100)},
        CirclePixelCase{"corner", 100, 1.0f, yellow, true, {0, 0}, qRgb(100, 100, 100)},
        // Inside the ring but off its peak the white core fades back to the colour.
        CirclePixelCase{"ringFlankLitActive", 100, 1.0f, yellow, true, {59, 32}, qRgb(255, 255, 128)},
        CirclePixelCase{"ringFlankNormal", 100, 1.0f, yellow, false, {59, 32}, qRgb(216, 216, 25)},
        CirclePixelCase{"ringInnerLitActive", 100, 1.0f, yellow, true, {57, 32}, qRgb(178, 178, 50)},
        CirclePixelCase{"ringInnerNormal", 100, 1.0f, yellow, false, {57, 32}, qRgb(139, 139, 75)}),
    caseName);

TEST_F(BoardFixture, CirclesAreRenderedOverTheBoardsOwnDrawing)
{
    // A picture whose colour tells the position, so the capture must come from the right place.
    QImage picture(400, 200, QImage::Format_RGB32);
    // Red holds the column and green the row. The highlight at (100, 40) must therefore capture
    // (100, 40, 50) at its first pixel and (164, 104, 50) at (64, 64). Red repeats only from
    // column 256, outside the circle.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y, 50));
    board->setPicture(picture);
    TBoardHighlight *highlight = addHighlight("Circle", "Circle", htOptions, {100, 40, 65, 65});
    showBoard();
    ASSERT_TRUE(highlight->ImagesBuilt());
    EXPECT_EQ(highlight->NormalImage().pixel(0, 0), qRgb(100, 40, 50));
    EXPECT_EQ(highlight->LitImage().pixel(64, 64), qRgb(164, 104, 50));
    // The centre is blue-tinted by the fill (0.16 x 0.25 = 0.04 of blue).
    const QRgb centre = highlight->NormalImage().pixel(32, 32);
    // The centre lies at column 100 + 32 = 132 of the picture. Red becomes 132 x 0.96 = 126.72, so
    // 127, and blue 48 + 10.2 = 58.2, so 58.
    EXPECT_EQ(qRed(centre), qRound(132 * 0.96));
    EXPECT_EQ(qBlue(centre), qRound(50 * 0.96 + 255 * 0.04));

    // At run time the images are not rendered again, whatever changes beneath.
    board->setPicture(QImage());
    QImage canvas(form.size(), QImage::Format_ARGB32_Premultiplied);
    // Forces a full paint with the picture gone. The stored image must still show the old
    // background.
    form.render(&canvas);
    EXPECT_EQ(highlight->NormalImage().pixel(0, 0), qRgb(100, 40, 50));
}

// In design mode a change to the board shows at the next paint: the corner pixel goes from the
// grey 100 to black once the form is rendered again. The menu bar keeps its two captions, since
// highlights add no menu here.
TEST_F(BoardFixture, DesignModeRendersAtEveryPaintAndBuildsNoMenu)
{
    TBoardHighlight *highlight = addHighlight("Circle", "Circle", htSettings, {100, 40, 65, 65});
    highlight->setDesignMode(true);
    showBoard();
    EXPECT_EQ(highlight->NormalImage().pixel(0, 0), qRgb(100, 100, 100));
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::black);
    board->setPicture(picture);
    QImage canvas(form.size(), QImage::Format_ARGB32_Premultiplied);
    form.render(&canvas);
    EXPECT_EQ(highlight->NormalImage().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(barCaptions(), QStringList({"&File", "&Help"}));
}

struct ShownImageCase {
    const char *name;
    bool lit;
    bool active;
    // Names the expected image: Normal, Lit or LitActive.
    const char *image;
};

// BoardFixture already brings in testing::Test, so the parameter comes through WithParamInterface.
// TestWithParam would add a second Test base.
class HighlightShownImage : public BoardFixture,
                            public ::testing::WithParamInterface<ShownImageCase> {};

TEST_P(HighlightShownImage, PaintCopiesTheImageOfTheState)
{
    const ShownImageCase &c = GetParam();
    TBoardHighlight *highlight = addHighlight("Circle", "Circle");
    // Without a popup, MouseEnter only lights the circle, so the active state comes from the case
    // alone.
    highlight->setCreatePopup(false);
    showBoard();
    if (c.lit)
        highlight->MouseEnter(0);
    highlight->SetPopupActive(c.active, false);
    // QImage treats images of different formats as unequal, so the grab is brought to RGB32 before
    // the comparison.
    const QImage shown = highlight->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The std::string makes this compare the text; two plain char pointers would compare
    // addresses.
    const QImage &expected = c.image == std::string("LitActive") ? highlight->LitActiveImage()
                             : c.image == std::string("Lit")     ? highlight->LitImage()
                                                                 : highlight->NormalImage();
    EXPECT_EQ(shown, expected);
}

// Either state alone shows the Lit image, and only both together show LitActive.
INSTANTIATE_TEST_SUITE_P(States, HighlightShownImage,
                         ::testing::Values(ShownImageCase{"idle", false, false, "Normal"},
                                           ShownImageCase{"lit", true, false, "Lit"},
                                           ShownImageCase{"active", false, true, "Lit"},
                                           ShownImageCase{"litAndActive", true, true, "LitActive"}),
                         caseName);

// The two "Output &Range" highlights of the settings type form a group. The one with another title
// and the one with the same title but type htOptions stay dark. Only one member holds the popup,
// and hovering the other member reuses it instead of creating a second.
TEST_F(BoardFixture, HoveringOneOfTwoLinkedHighlightsLightsBothWithOnePopup)
{
    TRadioPanel *panel = addPanel("RangePanel", {480, 300, 240, 88});
    TBoardHighlight *second = addHighlight("RangeHighlight2", "Output &Range");
    TBoardHighlight *first = addHighlight("RangeHighlight1", "Output &Range");
    TBoardHighlight *other = addHighlight("HighLevelHighlight", "&High Level");
    TBoardHighlight *otherType = addHighlight("RangeOption", "Output &Range", htOptions);
    second->setRadioPanel(panel);
    first->setRadioPanel(panel);
    showBoard();

    hover(first);
    EXPECT_TRUE(first->Lit());
    EXPECT_TRUE(second->Lit());
    EXPECT_FALSE(other->Lit());
    EXPECT_FALSE(otherType->Lit());
    ASSERT_NE(first->Popup(), nullptr);
    EXPECT_EQ(second->Popup(), nullptr);
    EXPECT_EQ(popupsCaptioned("Output Range"), 1);
    EXPECT_TRUE(first->Popup()->isVisible());
    // Opening the popup moves the radio panel into it.
    EXPECT_EQ(panel->parentWidget(), first->Popup());

    // Closing the group's popup darkens every member.
    first->Popup()->close();
    EXPECT_FALSE(first->Popup()->isVisible());
    EXPECT_FALSE(first->Lit());
    EXPECT_FALSE(second->Lit());

    // The other member opens the same popup again.
    hover(second);
    EXPECT_EQ(second->Popup(), nullptr);
    EXPECT_TRUE(first->Popup()->isVisible());
    EXPECT_TRUE(first->Lit());
    EXPECT_EQ(popupsCaptioned("Output Range"), 1);
}

// Entering the popup from the highlight pins it, so that leaving the circle does not close it.
// From then on it is the popup's own leaving that closes it, and closing disarms CloseOnLeave for
// the next time.
TEST_F(BoardFixture, LeavingIntoThePopupPinsItAndArmsCloseOnLeave)
{
    TRadioPanel *panel = addPanel("HighLevelPanel", {480, 300, 240, 49});
    TBoardHighlight *highlight = addHighlight("HighLevelHighlight", "&High Level");
    highlight->setRadioPanel(panel);
    showBoard();

    hover(highlight);
    TPopupForm *popup = highlight->Popup();
    ASSERT_NE(popup, nullptr);
    // The pointer can enter the popup only once it is on screen, so the test waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    EXPECT_FALSE(highlight->Pinned());
    const int repaints = highlight->repaintRequests();
    hover(highlight);  // already lit: nothing more
    EXPECT_EQ(highlight->repaintRequests(), repaints);

    hover(popup->StatusMemo());
    EXPECT_TRUE(highlight->Pinned());
    EXPECT_TRUE(popup->CloseOnLeave());
    EXPECT_TRUE(popup->isVisible());

    // Moving between the popup's own controls keeps it open.
    hover(popup->DoneButton());
    hover(panel);
    EXPECT_TRUE(popup->isVisible());

    // Leaving the popup closes it and darkens the highlight.
    moveElsewhere();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(popup->CloseOnLeave());
    EXPECT_FALSE(highlight->Lit());
}

// The counterpart of moving into the popup: when the pointer goes elsewhere without a click, the
// popup closes and the circle darkens.
TEST_F(BoardFixture, LeavingElsewhereClosesAnUnpinnedPopup)
{
    TBoardHighlight *highlight = addHighlight("Info", "Info", htOptions);
    showBoard();
    hover(highlight);
    ASSERT_NE(highlight->Popup(), nullptr);
    moveElsewhere();
    EXPECT_FALSE(highlight->Popup()->isVisible());
    EXPECT_FALSE(highlight->Lit());
}

TEST_F(BoardFixture, ClickPinsSoLeavingKeepsThePopupOpen)
{
    TBoardHighlight *highlight = addHighlight("Info", "Info", htOptions);
    int clicks = 0;
    // Adds 1 only if the highlight passes itself as the sender, so a call with another sender
    // leaves the count at 0.
    highlight->setOnClick([&](QObject *sender) { clicks += sender == highlight; });
    showBoard();
    hover(highlight);
    QTest::mouseClick(highlight, Qt::LeftButton, {}, highlight->rect().center());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(highlight->Pinned());
    moveElsewhere();
    EXPECT_TRUE(highlight->Popup()->isVisible());
    EXPECT_TRUE(highlight->Lit());
}

// Closing the popup does not clear the pin; the next hover does. Otherwise a popup opened again
// would stay open when the pointer leaves, although nobody clicked this time.
TEST_F(BoardFixture, PopupClosedAndHoveredAgainIsNotPinned)
{
    TBoardHighlight *highlight = addHighlight("Info", "Info", htOptions);
    showBoard();
    hover(highlight);
    highlight->Click();
    ASSERT_TRUE(highlight->Pinned());
    highlight->Popup()->close();  // the close box
    EXPECT_TRUE(highlight->Pinned());
    // The pointer must leave first, so that the following hover counts as entering anew.
    moveElsewhere();
    hover(highlight);
    EXPECT_TRUE(highlight->Popup()->isVisible());
    EXPECT_FALSE(highlight->Pinned());
}

// Leaving darkens a highlight by closing its popup. With no popup there is nothing to close, so
// the circle stays lit.
TEST_F(BoardFixture, WithoutCreatePopupAHighlightStaysLit)
{
    TBoardHighlight *highlight = addHighlight("Plain", "Plain");
    highlight->setCreatePopup(false);
    showBoard();
    hover(highlight);
    EXPECT_TRUE(highlight->Lit());
    moveElsewhere();
    EXPECT_TRUE(highlight->Lit());
    EXPECT_EQ(highlight->Popup(), nullptr);
}

// A is left out for its title and B for its type, although B stands between the linked ones. Each
// remaining member must become active and ask for exactly one repaint; a second visit would count
// 2.
TEST_F(BoardFixture, SetPopupActiveRaisesTheGroupVisitingEachOnce)
{
    TBoardHighlight *a = addHighlight("A", "Other");
    TBoardHighlight *self = addHighlight("Self", "Linked");
    TBoardHighlight *l1 = addHighlight("L1", "Linked");
    TBoardHighlight *b = addHighlight("B", "Linked", htOptions);
    TBoardHighlight *l2 = addHighlight("L2", "Linked");
    TBoardHighlight *l3 = addHighlight("L3", "Linked");
    const QList<TBoardHighlight *> all{a, self, l1, b, l2, l3};
    QList<int> before;
    for (TBoardHighlight *h : all)
        before << h->repaintRequests();

    self->SetPopupActive(true, true);
    // Raising a widget moves it to the end of its parent's child list. From A, Self, L1, B, L2,
    // L3, raising Self, L1, L2 and L3 in turn leaves A and B in front.
    const QList<TBoardHighlight *> order = board->findChildren<TBoardHighlight *>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(order, QList<TBoardHighlight *>({a, b, self, l1, l2, l3}));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const bool member = all[i] != a && all[i] != b;
        EXPECT_EQ(all[i]->PopupActive(), member) << i;
        EXPECT_EQ(all[i]->repaintRequests() - before[i], member ? 1 : 0) << i;
    }
}

TEST_F(BoardFixture, LinkingNeedsTheExactClassesAndABoardImage)
{
    // qobject_cast would accept this class as a TBoardHighlight, so leaving it out requires a
    // comparison of the exact class.
    class DerivedHighlight : public TBoardHighlight {
    public:
        using TBoardHighlight::TBoardHighlight;
    };
    TBoardHighlight *plain = addHighlight("Plain", "Same");
    auto *derived = new DerivedHighlight(board);
    derived->setTitle("Same");
    EXPECT_EQ(plain->LinkedHighlights(), QList<TBoardHighlight *>({plain}));

    // Its parent is the form, not a board image, so the result is empty and does not even contain
    // the highlight itself.
    TBoardHighlight loose(&form);
    loose.setTitle("Same");
    EXPECT_TRUE(loose.LinkedHighlights().isEmpty());
}

// Answers every message box that opens with `button` and records its text.
class BoxAnswer : public QObject {
public:
    explicit BoxAnswer(QMessageBox::StandardButton button) : Button(button)
    {
        // The box blocks its caller in an event loop of its own, so the answer has to come from a
        // timer. The object must therefore exist before the call that opens the box. As the
        // timer's context it also ends the polling when it is destroyed.
        QTimer::singleShot(0, this, [this] { answer(); });
    }
    QStringList texts;

private:
    void answer()
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            texts << box->text();
            // The box must offer this button, since button() returns null for one it lacks. The
            // click closes the box and lets the blocked call go on.
            box->button(Button)->click();
        }
        // Arms itself again whether or not a box was open, so that later boxes are answered too.
        QTimer::singleShot(0, this, [this] { answer(); });
    }
    QMessageBox::StandardButton Button;
};

// A panel belongs to one group of linked highlights. Members of that group may share it, but a
// highlight with another title or another type is refused and keeps what it had: its own panel, or
// none.
TEST_F(BoardFixture, APanelOfAnotherGroupIsRefused)
{
    TRadioPanel *panel = addPanel("RangePanel", {480, 300, 240, 88});
    TBoardHighlight *range = addHighlight("RangeHighlight1", "Output &Range");
    TBoardHighlight *linked = addHighlight("RangeHighlight2", "Output &Range");
    TBoardHighlight *highLevel = addHighlight("HighLevelHighlight", "&High Level");
    TBoardHighlight *otherType = addHighlight("RangeOption", "Output &Range", htOptions);
    range->setRadioPanel(panel);
    linked->setRadioPanel(panel);
    EXPECT_EQ(linked->RadioPanel(), panel);

    TRadioPanel *own = addPanel("HighLevelPanel", {480, 300, 240, 49});
    highLevel->setRadioPanel(own);
    highLevel->setRadioPanel(panel);
    EXPECT_EQ(highLevel->RadioPanel(), own);
    otherType->setRadioPanel(panel);
    EXPECT_EQ(otherType->RadioPanel(), nullptr);

    // In design mode the refusal is explained.
    board->setDesignMode(true);
    BoxAnswer ok(QMessageBox::Ok);
    highLevel->setRadioPanel(panel);
    EXPECT_EQ(highLevel->RadioPanel(), own);
    // Both range highlights hold the panel, and the message names the first of them. The list has
    // one entry, as the earlier refusals came before design mode and the answering object.
    EXPECT_EQ(ok.texts, QStringList({"RangePanel has already been assigned to RangeHighlight1."}));

    // Clearing the panel is accepted in design mode as well.
    highLevel->setRadioPanel(nullptr);
    EXPECT_EQ(highLevel->RadioPanel(), nullptr);
}

class RadioPanelSynchronisation : public BoardFixture,
                                  public ::testing::WithParamInterface<bool> {};

// Changing one highlight's panel in design mode asks whether a linked one should follow. The
// answer decides only about the second highlight; the first keeps its new panel either way.
TEST_P(RadioPanelSynchronisation, DesignModeOffersToSynchroniseLinkedHighlights)
{
    const bool yes = GetParam();
    TRadioPanel *panel = addPanel("RangePanel", {480, 300, 240, 88});
    TBoardHighlight *first = addHighlight("RangeHighlight1", "Output &Range");
    TBoardHighlight *second = addHighlight("RangeHighlight2", "Output &Range");
    first->setDesignMode(true);
    BoxAnswer answer(yes ? QMessageBox::Yes : QMessageBox::No);
    first->setRadioPanel(panel);
    EXPECT_EQ(first->RadioPanel(), panel);
    EXPECT_EQ(answer.texts, QStringList({"RangeHighlight1's RadioPanel property changed. "
                                         "Synchronize linked component RangeHighlight2?"}));
    EXPECT_EQ(second->RadioPanel(), yes ? panel : nullptr);
}

// Bool() runs the test with false and with true, that is, with the answers No and Yes.
INSTANTIATE_TEST_SUITE_P(YesAndNo, RadioPanelSynchronisation, ::testing::Bool());

} // namespace
