// The main window's handlers: the range list and the switch, the jumper and the radio buttons,
// the card names, the menus, and the whole start-up with the guided tour.
#include "MainFormFixture.h"

#include "TBoardHighlight.h"
#include "TDipSwitch.h"
#include "THelpForm.h"
#include "TPCIForm.h"
#include "TPopupForm.h"
#include "TRadioPanel.h"
#include "TSetupSupporter.h"
#include "TTechForm.h"
#include "TThreeJumper.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// What QComboBox does when the user picks an item.
void pickRange(TMainForm &form, int index)
{
    // The index goes first, so a handler reading the box during the signal below already sees the
    // new item.
    form.RangeBox->setCurrentIndex(index);
    // QComboBox sends activated only for a choice made by the user, never for setCurrentIndex, so
    // it has to be sent by hand here.
    emit form.RangeBox->activated(index);
}

} // namespace

TEST_F(MainFormTest, EachRangeSetsItsSwitchPatternAndNoSelectionKeepsIt)
{
    struct Range {
        const char *item;
        // The leftmost character is the highest bit: "1110" is 8 + 4 + 2 = 14 and "0001" is 1.
        const char *pattern;
        quint32 value;
    };
    const Range table[] = {
        {"0-2.5V (unipolar)", "0110", 6}, {"0-5V (unipolar)", "0000", 0}, {"0-10V (unipolar)", "0010", 2},
        {"±2.5V (bipolar)", "1110", 14},  {"±5V (bipolar)", "1000", 8},   {"±10V (bipolar)", "1010", 10},
        {"4-20mA (current)", "0001", 1},
    };
    // The loop below runs over the table, so without this check an extra item in the box would go
    // untested.
    ASSERT_EQ(form->RangeBox->count(), int(std::size(table)));
    for (int index = 0; index < int(std::size(table)); ++index) {
        SCOPED_TRACE(table[index].item);
        // The ± sign takes two bytes in UTF-8, hence fromUtf8 here, while plain Latin-1 is enough
        // for the patterns.
        EXPECT_EQ(form->RangeBox->itemText(index), QString::fromUtf8(table[index].item));
        pickRange(*form, index);
        EXPECT_EQ(form->RangeDips->BinaryValueStr(), QString::fromLatin1(table[index].pattern));
        EXPECT_EQ(form->RangeDips->Value(), table[index].value);
    }
    // The loop ended on the current range, so the switch shows "0001". The handler is then called
    // directly with nothing selected and must leave that pattern alone, not fall back to "0000" or
    // to the first range.
    form->RangeBox->setCurrentIndex(-1);
    form->RangeBoxChange(form->RangeBox);
    EXPECT_EQ(form->RangeDips->BinaryValueStr(), "0001");
}

TEST_F(MainFormTest, ASelectionMadeInCodeAlsoRedrawsTheSwitch)
{
    const char *const patterns[] = {"0110", "0000", "0010", "1110", "1000", "1010", "0001"};
    // Backwards, so that each step really changes the selection (and the last one ends on 0-5V).
    for (int index = int(std::size(patterns)) - 1; index >= 0; --index) {
        SCOPED_TRACE(index);
        // No activated signal follows here, unlike in pickRange, so the redraw must come from the
        // index change alone.
        form->RangeBox->setCurrentIndex(index);
        EXPECT_EQ(form->RangeDips->BinaryValueStr(), QString::fromLatin1(patterns[index]));
    }
}

TEST_F(MainFormTest, JumperAndRadioButtonsStayInStepFromEitherSide)
{
    // Each step names one click and the state expected after it. The steps build on each other and
    // on the starting state, jumper right and 5V checked, so their order can't be changed freely.
    enum Action { ClickJumper, Click33, Click5 };
    struct Step {
        Action action;
        TJumperState jumper;
        bool fiveVolts;
    };
    const Step steps[] = {
        {ClickJumper, jsLeft, false}, {ClickJumper, jsRight, true}, {Click33, jsLeft, false},
        {Click33, jsLeft, false},     {ClickJumper, jsRight, true}, {ClickJumper, jsLeft, false},
        {Click5, jsRight, true},      {Click5, jsRight, true},
    };
    int number = 0;
    for (const Step &step : steps) {
        // The number goes up inside the message, so a failure names its step counting from 1.
        SCOPED_TRACE(testing::Message() << "step " << ++number);
        switch (step.action) {
        // A click on the jumper toggles it from wherever it stands, including where a radio button
        // put it: step 4 leaves it left through the 3.3V button, and step 5 moves it right.
        case ClickJumper: form->HighLevelJumper->Click(); break;
        // Clicking the button that is already checked must change nothing; steps 4 and 8 cover
        // this for the two buttons.
        case Click33: form->HighLevel33Radio->click(); break;
        case Click5: form->HighLevel5Radio->click(); break;
        }
        EXPECT_EQ(form->HighLevelJumper->JumperState(), step.jumper);
        EXPECT_EQ(form->HighLevel5Radio->isChecked(), step.fiveVolts);
        EXPECT_EQ(form->HighLevel33Radio->isChecked(), !step.fiveVolts);
    }
}

TEST_F(MainFormTest, CardStringsComeFromTheDriver)
{
    EXPECT_EQ(form->SetSupGetCardString(form->SetSup, 0), "Vantor-16\r\nD/A Base Address: E800");
    EXPECT_EQ(form->SetSupGetCardString(form->SetSup, 1), "Vantor-8\r\nD/A Base Address: D800");
    // The default simulation has two cards, so 2 is the first index past the end. It gives an
    // empty string, as the negative index below does.
    EXPECT_EQ(form->SetSupGetCardString(form->SetSup, 2), "");
    EXPECT_EQ(form->SetSupGetCardString(form->SetSup, -1), "");
}

TEST_F(MainFormTest, HelpMenuCommandsDoNothingBeforeTheSetUp)
{
    // The window has not been shown, so the supporter has not made its windows yet. Both commands
    // must cope with their absence and must not create them.
    form->Howtousethisprogram1->trigger();
    form->TechnicalSupport1->trigger();
    EXPECT_EQ(form->SetSup->HelpForm(), nullptr);
    EXPECT_EQ(form->SetSup->TechForm(), nullptr);
}

TEST_F(MainFormTest, StartUpListsTheCardsThenShowsTheHelpWindow)
{
    // A fatal assertion in a helper only leaves the helper. This wrapper ends the test too, which
    // would otherwise go on to use windows that may not exist.
    ASSERT_NO_FATAL_FAILURE(runStartUp());
    const TPCIForm *cards = form->SetSup->PCIForm();
    ASSERT_NE(cards, nullptr);
    EXPECT_TRUE(cards->isVisible());
    // The card strings contain "\r\n", but the text edit gives its line breaks back as "\n".
    EXPECT_EQ(cards->PCIMemo->toPlainText(), "Vantor-16\nD/A Base Address: E800\nVantor-8\nD/A Base Address: D800");
    EXPECT_EQ(form->SetSup->HeaderLabel()->text(), "Vantor-8/16 Series Settings Program");
    // Set-up puts this entry ahead of "Exit", which is the only one in the File menu after the
    // first paint.
    EXPECT_EQ(form->File1->actions().first()->text(), "Display Vantor-8/16 Cards Installed");
}

TEST_F(MainFormTest, HelpMenuCommandsShowTheSupportWindows)
{
    ASSERT_NO_FATAL_FAILURE(runStartUp());
    // Start-up leaves the help window open, so it is hidden first; otherwise the check after the
    // command would pass without the command doing anything.
    form->SetSup->HelpForm()->hide();
    form->Howtousethisprogram1->trigger();
    EXPECT_TRUE(form->SetSup->HelpForm()->isVisible());
    EXPECT_FALSE(form->SetSup->TechForm()->isVisible());
    form->TechnicalSupport1->trigger();
    EXPECT_TRUE(form->SetSup->TechForm()->isVisible());
}

TEST_F(MainFormTest, ExitClosesTheWindow)
{
    // The window has to be on the screen first, or the final check would hold even if the command
    // did nothing.
    ASSERT_NO_FATAL_FAILURE(showAndPaint());
    form->Exit2->trigger();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, StartOpensTheRangePopupPinnedWithTheFirstRangeListed)
{
    ASSERT_NO_FATAL_FAILURE(runStartUp());
    THelpForm *help = form->SetSup->HelpForm();
    help->StartButton->click();
    EXPECT_FALSE(help->isVisible());
    TPopupForm *popup = form->RangeHighlight1->Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->windowTitle(), "Output Range");
    // Pinned means that the popup stays open without the mouse being over its circle.
    EXPECT_TRUE(form->RangeHighlight1->Pinned());
    // Both range circles use the same panel, so opening the popup from the first one lights the
    // second as well.
    EXPECT_TRUE(form->RangeHighlight2->Lit());
    // The panel itself moves out of the main window into the popup; it is not copied. The form's
    // pointers to the list and the switch therefore stay valid.
    EXPECT_EQ(form->RangePanel->parentWidget(), popup);
    // The menu entry is made at the first paint and is looked up by its object name. Its check
    // mark follows the open popup.
    const QAction *entry = form->findChild<QAction *>("OutputRange1");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isChecked());
    // The list starts without a selection and the first item is chosen only once events run, so
    // the test waits for it instead of checking at once.
    ASSERT_TRUE(runEventLoopUntil([this] { return form->RangeBox->currentIndex() == 0; }));
    EXPECT_EQ(form->RangeBox->currentText(), "0-2.5V (unipolar)");
    EXPECT_EQ(form->RangeDips->BinaryValueStr(), "0110");
}

TEST_F(MainFormTest, FocusReEnteringTheRangePanelResetsTheListAndTheSwitchWithIt)
{
    ASSERT_NO_FATAL_FAILURE(runStartUp());
    form->SetSup->HelpForm()->StartButton->click();
    TPopupForm *popup = form->RangeHighlight1->Popup();
    ASSERT_NE(popup, nullptr);
    popup->activateWindow();
    // Widgets get real focus events only in the active window. Without this wait, the setFocus
    // calls below might merely note which widget is to get the focus later.
    ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
    // The first reset must be over before the loop starts, or it could arrive late and undo a
    // pick.
    ASSERT_TRUE(runEventLoopUntil([this] { return form->RangeBox->currentIndex() == 0; }));
    const char *const patterns[] = {"0110", "0000", "0010", "1110", "1000", "1010", "0001"};
    // Index 0 is left out because it is the value the reset restores, so a reset from there could
    // not be seen.
    for (int index = 1; index < int(std::size(patterns)); ++index) {
        SCOPED_TRACE(index);
        pickRange(*form, index);
        ASSERT_EQ(form->RangeDips->BinaryValueStr(), QString::fromLatin1(patterns[index]));
        popup->DoneButton()->setFocus();
        ASSERT_TRUE(popup->DoneButton()->hasFocus());
        // Losing the focus keeps the choice; only the focus coming back resets it.
        EXPECT_EQ(form->RangeBox->currentIndex(), index);
        // The button held the focus, so this is a real entry into the panel. Both the list and the
        // switch must return to the first range, and the next round starts from there.
        form->RangeBox->setFocus();
        EXPECT_EQ(form->RangeBox->currentIndex(), 0);
        EXPECT_EQ(form->RangeDips->BinaryValueStr(), "0110");
    }
}
