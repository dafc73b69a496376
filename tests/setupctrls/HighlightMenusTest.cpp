/*
 * Checks how board highlights become menu entries: the names derived from their titles, the place
 * of a type's menu in the bar, and what an entry does once chosen. Highlights are added to the
 * board first, then showBoard displays the window, and entries are looked up by caption
 * afterwards. Menu entries, popup buttons and the tour event all act on the same state, read back
 * as popup visibility, pinning, lighting and check marks.
 */
#include "BoardFixture.h"
#include "NamedCase.h"
#include "HighlightMenus.h"
#include "MakeIdentifier.h"
#include "StartTour.h"

#include <QMenu>
#include <QPushButton>

namespace {

struct IdentifierCase {
    const char *name;
    QString text;
    QString identifier;
};

class Identifiers : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(Identifiers, MakeIdentifier)
{
    EXPECT_EQ(MakeIdentifier(GetParam().text), GetParam().identifier);
}

// "12 &Volt-Range 3" gives "VoltRange3": digits ahead of the first letter are dropped, later ones
// stay, and spaces, ampersands and hyphens go wherever they stand. An umlaut is removed, not
// transliterated. Text with no usable first character, such as "3.3", gives an empty identifier.
INSTANTIATE_TEST_SUITE_P(Table, Identifiers,
                         ::testing::Values(IdentifierCase{"ampersandAndSpace", "Output &Range", "OutputRange"},
                                           IdentifierCase{"leadingAmpersand", "&High Level", "HighLevel"},
                                           IdentifierCase{"alreadyOne", "Already_1", "Already_1"},
                                           IdentifierCase{"underscoreFirst", "_x", "_x"},
                                           IdentifierCase{"empty", "", ""},
                                           IdentifierCase{"leadingDigits", "12 &Volt-Range 3", "VoltRange3"},
                                           IdentifierCase{"nonAsciiLetter", "Zähler 2", "Zhler2"},
                                           IdentifierCase{"noLetter", "3.3", ""}),
                         caseName);

struct MenuPositionCase {
    const char *name;
    QStringList captions;
    THighlightType type;
    qsizetype position;
};

class TypeMenuPositions : public ::testing::TestWithParam<MenuPositionCase> {};

TEST_P(TypeMenuPositions, BeforeTheFirstMenuThatFollows)
{
    const MenuPositionCase &c = GetParam();
    EXPECT_EQ(TypeMenuPosition(c.captions, c.type), c.position);
}

// The cases imply the order Settings, Calibration, Options, Help. For htCalibration in {"&File",
// "&Settings", "&Options", "&Help"} the first later menu is "&Options", so the result is its
// index, 2. With no later menu the result is the number of captions, which appends; "Help" without
// its ampersand does not count as the help menu.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeMenuPositions,
    ::testing::Values(MenuPositionCase{"settingsBeforeHelp", {"&File", "&Help"}, htSettings, 1},
                      MenuPositionCase{"settingsBeforeOptions", {"&File", "&Options", "&Help"}, htSettings, 1},
                      MenuPositionCase{"optionsBeforeHelp", {"&File", "&Settings", "&Help"}, htOptions, 2},
                      MenuPositionCase{"calibrationBeforeOptions", {"&File", "&Settings", "&Options", "&Help"},
                                   htCalibration, 2},
                      MenuPositionCase{"calibrationAtTheEnd", {"&File", "&Settings"}, htCalibration, 2},
                      MenuPositionCase{"settingsBeforeCalibration", {"&File", "&Calibration"}, htSettings, 1},
                      MenuPositionCase{"captionsMatchExactly", {"&File", "Help"}, htOptions, 2},
                      MenuPositionCase{"emptyBar", {}, htOptions, 0}),
    caseName);

// The main window of the menu example: "&File" and "&Help", three settings highlights of which
// the first two are linked.
struct MenuFixture : BoardFixture {
    // These initialisers run in declaration order, after the BoardFixture base is built, which
    // makes range2 an earlier child than range1. That decides which of the two linked highlights
    // makes the entry and opens the popup from the menu.
    TBoardHighlight *range2 = addHighlight("RangeHighlight2", "Output &Range");
    TBoardHighlight *range1 = addHighlight("RangeHighlight1", "Output &Range");
    TBoardHighlight *highLevel = addHighlight("HighLevelHighlight", "&High Level");

    QMenu *menu(const QString &caption) const
    {
        for (QAction *item : bar->actions())
            if (item->text() == caption)
                return item->menu();
        return nullptr;
    }

    QAction *entry(const QString &caption) const
    {
        return FindTypeEntry(bar, htSettings, caption);
    }

    // render paints synchronously, so a menu that is built during painting is there when this
    // returns, with no event loop to wait for. The picture itself is thrown away.
    void repaint()
    {
        QImage canvas(form.size(), QImage::Format_ARGB32_Premultiplied);
        form.render(&canvas);
    }
};

TEST_F(MenuFixture, FirstPaintBuildsOneEntryPerGroupInChildOrder)
{
    showBoard();
    EXPECT_EQ(barCaptions(), QStringList({"&File", "&Settings", "&Help"}));
    QMenu *settings = menu("&Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->objectName(), "Settings1");
    const QList<QAction *> entries = settings->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "Output &Range");
    EXPECT_EQ(entries[0]->objectName(), "OutputRange1");
    EXPECT_EQ(entries[1]->text(), "&High Level");
    EXPECT_EQ(entries[1]->objectName(), "HighLevel1");
    EXPECT_EQ(entries[0]->parent(), &form);
    EXPECT_FALSE(entries[0]->isChecked());
    EXPECT_EQ(range1->BoardMenu(), bar);

    // Menus of the other types go to their places as their highlights appear.
    TBoardHighlight *option = addHighlight("Option", "&About", htOptions);
    // A child widget added to a window already on screen stays hidden until shown, so it needs its
    // own show() before the repaint.
    option->show();
    repaint();
    EXPECT_EQ(barCaptions(), QStringList({"&File", "&Settings", "&Options", "&Help"}));
    TBoardHighlight *calibration = addHighlight("Calibration", "&Trim", htCalibration);
    calibration->show();
    repaint();
    EXPECT_EQ(barCaptions(), QStringList({"&File", "&Settings", "&Calibration", "&Options", "&Help"}));
    EXPECT_EQ(menu("&Calibration")->objectName(), "Calibration1");
    EXPECT_EQ(menu("&Calibration")->actions().first()->objectName(), "Trim1");
}

TEST_F(MenuFixture, ComponentNamesAreUniqueInTheWindow)
{
    // Both names are taken before the menus are built. The number after a name counts up to a free
    // one, separately per name: Settings and HighLevel go to 2, while OutputRange keeps 1.
    auto *taken = new QObject(&form);
    taken->setObjectName("Settings1");
    auto *alsoTaken = new QObject(&form);
    alsoTaken->setObjectName("HighLevel1");
    showBoard();
    EXPECT_EQ(menu("&Settings")->objectName(), "Settings2");
    EXPECT_EQ(entry("&High Level")->objectName(), "HighLevel2");
    EXPECT_EQ(entry("Output &Range")->objectName(), "OutputRange1");
}

TEST_F(BoardFixture, AnEmptyTitleMakesTheMenuButNoEntry)
{
    addHighlight("Untitled", "", htCalibration);
    showBoard();
    EXPECT_EQ(barCaptions(), QStringList({"&File", "&Calibration", "&Help"}));
    EXPECT_TRUE(bar->actions()[1]->menu()->actions().isEmpty());
}

TEST_F(MenuFixture, ChoosingAnEntryOpensThePopupPinnedAndChoosingItAgainClosesIt)
{
    showBoard();
    QAction *range = entry("Output &Range");
    range->trigger();
    ASSERT_NE(range2->Popup(), nullptr);  // the member that made the entry opens the popup
    TPopupForm *popup = range2->Popup();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(range2->Pinned());
    EXPECT_TRUE(range1->Lit());
    EXPECT_TRUE(range->isChecked());
    ASSERT_TRUE(waitForFocus(popup));

    // The second trigger acts as a toggle: the popup closes, the check mark goes, and both linked
    // highlights turn dark, not just the range2 that opened it.
    range->trigger();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(range->isChecked());
    EXPECT_FALSE(range1->Lit());
    EXPECT_FALSE(range2->Lit());
}

TEST_F(MenuFixture, TheCheckedEntryClosesThePopupOfAnotherMember)
{
    showBoard();
    // The popup is opened by mouse from range1, yet the entry stands for the pair and shows the
    // check mark. range2 has no popup at that point, so the trigger has to find the member whose
    // popup is open instead of opening a second one.
    range1->MouseEnter(0);
    range1->Click();
    QAction *range = entry("Output &Range");
    EXPECT_TRUE(range->isChecked());
    ASSERT_EQ(range2->Popup(), nullptr);
    range->trigger();
    EXPECT_FALSE(range1->Popup()->isVisible());
    EXPECT_FALSE(range->isChecked());
}

TEST_F(MenuFixture, NextAndPreviousStepThroughOneTypeAndWrap)
{
    TBoardHighlight *option = addHighlight("Option", "&About", htOptions);
    showBoard();
    entry("Output &Range")->trigger();
    TPopupForm *rangePopup = range2->Popup();

    // The stepping order is Output Range, High Level, then round again. range1 adds no stop
    // because it shares its entry with range2, and the htOptions highlight is passed over.
    QTest::mouseClick(rangePopup->NextButton(), Qt::LeftButton);
    EXPECT_FALSE(rangePopup->isVisible());
    EXPECT_FALSE(entry("Output &Range")->isChecked());
    ASSERT_NE(highLevel->Popup(), nullptr);
    EXPECT_TRUE(highLevel->Popup()->isVisible());
    EXPECT_TRUE(highLevel->Pinned());
    EXPECT_TRUE(entry("&High Level")->isChecked());
    EXPECT_FALSE(option->Lit());

    QTest::mouseClick(highLevel->Popup()->NextButton(), Qt::LeftButton);
    EXPECT_FALSE(highLevel->Popup()->isVisible());
    EXPECT_TRUE(rangePopup->isVisible());
    EXPECT_TRUE(range2->Pinned());

    QTest::mouseClick(rangePopup->PreviousButton(), Qt::LeftButton);
    EXPECT_FALSE(rangePopup->isVisible());
    EXPECT_TRUE(highLevel->Popup()->isVisible());

    // A single entry of its type: the popup closes and opens again, pinned.
    option->MouseEnter(0);
    TPopupForm *optionPopup = option->Popup();
    ASSERT_FALSE(option->Pinned());
    QTest::mouseClick(optionPopup->NextButton(), Qt::LeftButton);
    EXPECT_TRUE(optionPopup->isVisible());
    EXPECT_TRUE(option->Pinned());
    EXPECT_TRUE(FindTypeEntry(bar, htOptions, "&About")->isChecked());
}

TEST_F(BoardFixture, WithoutAMenuThereIsNoEntryAndNoStepping)
{
    // The menu is taken away before the window is shown. The bar still exists and keeps its two
    // captions; the popup opens by mouse, but its step buttons have no entries to move through and
    // leave it open.
    board->setMenu(nullptr);
    TBoardHighlight *first = addHighlight("First", "First");
    addHighlight("Second", "Second");
    showBoard();
    EXPECT_EQ(barCaptions(), QStringList({"&File", "&Help"}));
    EXPECT_EQ(first->BoardMenu(), nullptr);
    first->MouseEnter(0);
    first->Click();
    QTest::mouseClick(first->Popup()->NextButton(), Qt::LeftButton);
    EXPECT_TRUE(first->Popup()->isVisible());
    QTest::mouseClick(first->Popup()->PreviousButton(), Qt::LeftButton);
    EXPECT_TRUE(first->Popup()->isVisible());
}

TEST_F(MenuFixture, TourStartsAtFirstWithItsPopupPinnedFocusedAndChecked)
{
    // range1 is the second of its pair, so a popup appearing there shows that the tour uses the
    // highlight given to setFirst and not the one that made the entry.
    board->setFirst(range1);
    showBoard();
    TStartTourEvent tour;
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and the results can be read at once.
    QCoreApplication::sendEvent(board, &tour);
    ASSERT_NE(range1->Popup(), nullptr);
    EXPECT_TRUE(range1->Popup()->isVisible());
    EXPECT_TRUE(range1->Pinned());
    EXPECT_TRUE(range2->Lit());
    EXPECT_TRUE(entry("Output &Range")->isChecked());
    ASSERT_TRUE(waitForFocus(range1->Popup()));
    EXPECT_TRUE(range1->PopupActive());
    EXPECT_TRUE(range2->PopupActive());
}

} // namespace
