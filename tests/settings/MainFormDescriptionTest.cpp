// The main window as its description builds it: components, texts, geometry, settings, menus.
#include "MainFormFixture.h"

#include "TBoardHighlight.h"
#include "TBoardImage.h"
#include "TDipSwitch.h"
#include "TRadioPanel.h"
#include "TSetupSupporter.h"
#include "TThreeJumper.h"

#include <QMenu>
#include <QMenuBar>

namespace {

// Gives the names of the direct child widgets in the order Qt keeps them, which is creation order
// unless a child is raised, lowered or given a new parent. Children that are not widgets, such as
// layouts and actions, are left out.
QStringList childWidgetNames(const QWidget *parent)
{
    QStringList names;
    for (const QObject *child : parent->children())
        if (child->isWidgetType())
            names << child->objectName();
    return names;
}

// The texts keep their "&" shortcut marks, so the expected lists must contain them too.
QStringList actionTexts(const QWidget *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

} // namespace

TEST_F(MainFormTest, ComponentsStandWhereTheDescriptionPutsThemInCreationOrder)
{
    struct Component {
        const char *name;
        const char *className;
        const char *parent;
        // The position is relative to the parent in the same row, not to the window.
        QRect geometry;
    };
    const Component components[] = {
        {"BoardImage1", "TBoardImage", "centralwidget", {166, 122, 600, 274}},
        {"RangeHighlight2", "TBoardHighlight", "BoardImage1", {475, 0, 48, 144}},
        {"RangeHighlight1", "TBoardHighlight", "BoardImage1", {245, 8, 48, 144}},
        {"HighLevelHighlight", "TBoardHighlight", "BoardImage1", {544, 0, 57, 17}},
        {"RangePanel", "TRadioPanel", "centralwidget", {369, 344, 240, 88}},
        {"Label21", "QLabel", "RangePanel", {168, 60, 6, 13}},
        {"RangeDips", "TDipSwitch", "RangePanel", {160, 16, 69, 43}},
        {"Label1", "QLabel", "RangePanel", {183, 60, 6, 13}},
        {"Label2", "QLabel", "RangePanel", {199, 60, 6, 13}},
        {"Label4", "QLabel", "RangePanel", {215, 60, 6, 13}},
        {"RangeBox", "QComboBox", "RangePanel", {17, 32, 131, 21}},
        {"HighLevelPanel", "TRadioPanel", "centralwidget", {624, 344, 240, 49}},
        {"HighLevelJumper", "TThreeJumper", "HighLevelPanel", {168, 16, 43, 18}},
        {"HighLevel5Radio", "QRadioButton", "HighLevelPanel", {24, 8, 113, 16}},
        {"HighLevel33Radio", "QRadioButton", "HighLevelPanel", {24, 24, 113, 16}},
    };
    for (const Component &c : components) {
        SCOPED_TRACE(c.name);
        // This search goes through all levels below the form, so finding a widget says nothing
        // about where it sits; the parent is checked separately below.
        const auto *widget = form->findChild<QWidget *>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        // The class name comes from the run-time type, so a base class standing in for the right
        // one is noticed. EXPECT_STREQ compares the characters, where EXPECT_EQ would compare the
        // two pointers.
        EXPECT_STREQ(widget->metaObject()->className(), c.className);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        EXPECT_EQ(widget->geometry(), c.geometry);
    }
    // The whole list is compared, so an additional child or a changed order fails as well. The
    // order matters on the screen too: Qt draws later siblings over earlier ones.
    EXPECT_EQ(childWidgetNames(form->centralWidget()),
              QStringList({"BoardImage1", "RangePanel", "HighLevelPanel"}));
    EXPECT_EQ(childWidgetNames(form->BoardImage1),
              QStringList({"RangeHighlight2", "RangeHighlight1", "HighLevelHighlight"}));
    EXPECT_EQ(childWidgetNames(form->RangePanel),
              QStringList({"Label21", "RangeDips", "Label1", "Label2", "Label4", "RangeBox"}));
    EXPECT_EQ(childWidgetNames(form->HighLevelPanel),
              QStringList({"HighLevelJumper", "HighLevel5Radio", "HighLevel33Radio"}));
}

TEST_F(MainFormTest, TextsAreTheDescriptionsOwn)
{
    EXPECT_EQ(form->objectName(), "MainForm");
    EXPECT_EQ(form->windowTitle(), "Setup");
    // The two range circles have the same title and lead to the same panel, and together they get
    // a single entry in the Settings menu.
    EXPECT_EQ(form->RangeHighlight2->Title(), "Output &Range");
    EXPECT_EQ(form->RangeHighlight1->Title(), "Output &Range");
    EXPECT_EQ(form->HighLevelHighlight->Title(), "&High Level");
    // The labels are listed from left to right, at x 168, 183, 199 and 215. Their numbering
    // follows this position and not the digits in their names.
    EXPECT_EQ(QStringList({form->Label21->text(), form->Label1->text(), form->Label2->text(), form->Label4->text()}),
              QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(form->HighLevel5Radio->text(), "5V");
    EXPECT_EQ(form->HighLevel33Radio->text(), "3.3V");
    // Each list entry is one paragraph, and the empty one is the blank line between two of them.
    EXPECT_EQ(form->RangePanel->Lines(),
              QStringList({"Outputs are selectable and may span a variety of ranges. Unipolar voltage outputs may "
                           "range from zero volts to the maximum positive range voltage. Bipolar voltage outputs "
                           "may range between the positive and negative full scale limits of the selected range. "
                           "One specific current output range is provided, ranging from 4mA to 20mA.",
                           "",
                           "For each channel, select the desired range from the drop-down box. Then configure "
                           "that channel's range switch like the one on the right."}));
    EXPECT_EQ(form->HighLevelPanel->Lines(),
              QStringList({"This jumper sets the voltage level used for a logic high."}));
    // Nothing is selected at construction; the first range is chosen only after its popup has
    // opened.
    EXPECT_EQ(form->RangeBox->currentIndex(), -1);
    EXPECT_FALSE(form->RangeBox->isEditable());
}

TEST_F(MainFormTest, ControlsStartWithTheDescribedSettings)
{
    EXPECT_EQ(form->RangeDips->NumSwitches(), 4);
    // The switch shows all zeros although no range is selected yet. That is also the pattern of
    // 0-5V, so the switch alone doesn't tell whether a choice was made.
    EXPECT_EQ(form->RangeDips->BinaryValueStr(), "0000");
    EXPECT_EQ(form->RangeDips->Value(), 0u);
    // The right position stands for 5V, so it has to agree with the radio button checked below.
    EXPECT_EQ(form->HighLevelJumper->JumperState(), jsRight);
    EXPECT_TRUE(form->HighLevelJumper->AllowOpen());
    EXPECT_TRUE(form->HighLevel5Radio->isChecked());
    EXPECT_FALSE(form->HighLevel33Radio->isChecked());
    for (TRadioPanel *panel : {form->RangePanel, form->HighLevelPanel}) {
        // isHidden looks at the panel's own hidden flag. isVisible would be false for every child
        // here, as the window has not been shown, and would prove nothing.
        EXPECT_TRUE(panel->isHidden()) << panel->objectName().toStdString();
        EXPECT_EQ(panel->BevelOuter(), bvNone);
    }
    EXPECT_TRUE(form->BoardImage1->Stretch());
    EXPECT_FALSE(form->BoardImage1->AutoSize());
    // The picture has the same size as the board image, 600 x 274, so stretching it leaves the
    // scale at 1 and the circles' coordinates are picture pixels.
    EXPECT_EQ(form->BoardImage1->Picture().size(), QSize(600, 274));
    // The tour starts at this circle although RangeHighlight2 is created before it, so creation
    // order does not decide the start.
    EXPECT_EQ(form->BoardImage1->First(), form->RangeHighlight1);
    EXPECT_EQ(form->BoardImage1->Menu(), form->MainMenu1);
    // Two circles share one panel, and a panel can be in only one popup at a time.
    EXPECT_EQ(form->RangeHighlight2->RadioPanel(), form->RangePanel);
    EXPECT_EQ(form->RangeHighlight1->RadioPanel(), form->RangePanel);
    EXPECT_EQ(form->HighLevelHighlight->RadioPanel(), form->HighLevelPanel);
    for (TBoardHighlight *circle : {form->RangeHighlight2, form->RangeHighlight1, form->HighLevelHighlight}) {
        EXPECT_EQ(circle->HighlightType(), htSettings);
        EXPECT_TRUE(circle->CreatePopup());
    }
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form->font().pixelSize(), 11);
}

TEST_F(MainFormTest, SupporterCarriesTheCardFamilysSettings)
{
    TSetupSupporter *sup = form->SetSup;
    EXPECT_EQ(sup->objectName(), "SetSup");
    // The form owns the supporter as its Qt parent and deletes it, so tests must not delete it
    // themselves.
    EXPECT_EQ(sup->parent(), form.get());
    EXPECT_EQ(sup->CompanyName(), "ORVAL");
    EXPECT_EQ(sup->CardNameA(), "Vantor-8/16");
    EXPECT_EQ(sup->CardNameB(), "Coreth-8/16");
    // With this off, the window header after start-up is built from the first card name,
    // "Vantor-8/16".
    EXPECT_FALSE(sup->UseCardNameB());
    EXPECT_FALSE(sup->CallHow().isEmpty());
    EXPECT_TRUE(sup->MultiPort());
    EXPECT_EQ(sup->Channels(), 8);
    EXPECT_TRUE(sup->ChangeButtons());
    EXPECT_TRUE(sup->bSeries());
    // Only the presence of a handler is checked here; what it returns is tested through
    // SetSupGetCardString.
    EXPECT_TRUE(bool(sup->OnGetCardString));
}

TEST_F(MainFormTest, TabOrderRunsThroughTheListAndTheRadioButtons)
{
    // The next widget that the Tab key reaches, skipping the widget's own inner parts.
    auto nextTabStop = [](QWidget *widget) {
        // The focus chain is a ring through all widgets of the window, including those that Tab
        // passes over.
        QWidget *next = widget->nextInFocusChain();
        // A widget is skipped if it lies inside the starting one or doesn't accept Tab. Coming
        // back to the start ends the loop, so with no other stop the widget itself is returned and
        // the loop can't run forever.
        while (next != widget && (widget->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus)))
            next = next->nextInFocusChain();
        return next;
    };
    // The search looks at focus policy and not at visibility, so it works although both panels are
    // hidden.
    EXPECT_EQ(nextTabStop(form->RangeBox), form->HighLevel5Radio);
    EXPECT_EQ(nextTabStop(form->HighLevel5Radio), form->HighLevel33Radio);
}

TEST_F(MainFormTest, MenuBarAfterTheFirstPaintHasTheSettingsMenuBetweenFileAndHelp)
{
    // Before the first paint the circles have not added their entries, so there is no Settings
    // menu yet.
    EXPECT_EQ(actionTexts(form->MainMenu1), QStringList({"&File", "&Help"}));
    ASSERT_NO_FATAL_FAILURE(showAndPaint());
    EXPECT_EQ(actionTexts(form->MainMenu1), QStringList({"&File", "&Settings", "&Help"}));
    const QMenu *settings = form->MainMenu1->actions().at(1)->menu();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->objectName(), "Settings1");
    // Three circles give two entries, because the two range circles share one. The order is that
    // of the tour, with the range first.
    EXPECT_EQ(actionTexts(settings), QStringList({"Output &Range", "&High Level"}));
    EXPECT_EQ(settings->actions().at(0)->objectName(), "OutputRange1");
    EXPECT_EQ(settings->actions().at(1)->objectName(), "HighLevel1");
    EXPECT_EQ(actionTexts(form->Help1), QStringList({"H&ow to use this program", "&Technical Support"}));
    // The entry that lists the installed cards comes with the supporter's set-up, which
    // showAndPaint does not wait for.
    EXPECT_EQ(actionTexts(form->File1), QStringList({"&Exit"}));
}
