// The supporter's settings and its one-time set-up, over a stand-in driver library whose card
// count the tests choose (FAKE_VELDRV_NUM_CARDS).
#include "SupporterTestSupport.h"

#include "ApplicationIdle.h"
#include "DesignFonts.h"
#include "THelpForm.h"
#include "TPCIForm.h"
#include "TTechForm.h"

#include <QAction>
#include <QLabel>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The environment belongs to the whole process, so a count stays in force for later tests until
// one sets another. Tests that depend on the count set it themselves before DoSetup. A negative
// number goes through as text, -2 as "-2".
void SetCardCount(int count)
{
    qputenv("FAKE_VELDRV_NUM_CARDS", QByteArray::number(count));
}

// How often the stand-in library's GetNumCards has run.
int CardCountCalls()
{
    // The library is loaded with RTLD_LOCAL, so the symbol is looked up through the library's own
    // handle. A missing symbol gives -1, which callers reject with ASSERT_GE; without that check
    // two failed look-ups would compare equal and pass for an unchanged count.
    const auto calls = reinterpret_cast<int (*)()>(dlsym(TestDriverLibrary(), "FakeGetNumCardsCalls"));
    return calls ? calls() : -1;
}

// Runs a real event loop, which waits for events and so lets the application go idle.
void RunEventLoop(int milliseconds)
{
    QEventLoop loop;
    // Armed before exec, which does not return until quit is called.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Puts the memo's text in the form the expected lists use, one entry per line. An empty memo gives
// one empty entry, not an empty list. PCIForm must exist, so this can only follow a set-up with a
// card handler.
QStringList MemoLines(const TSetupSupporter &supporter)
{
    return supporter.PCIForm()->PCIMemo->toPlainText().split('\n');
}

// ---- Settings ----

TEST(SupporterSettings, DeclaredOrderAndInitialValues)
{
    QWidget owner;
    TSetupSupporter supporter(&owner);
    const QMetaObject &meta = TSetupSupporter::staticMetaObject;
    // Names and values stand in declaration order, because the meta-object numbers properties as
    // they are declared. A new or moved property in TSetupSupporter needs the same change here.
    const QList<std::pair<const char *, QVariant>> expected = {
        {"CompanyName", QString()}, {"CardNameA", QString()}, {"CardNameB", QString()},
        {"UseCardNameB", false},    {"CallHow", QString()},   {"MultiPort", false},
        {"Channels", QVariant::fromValue<quint8>(8)},          {"ChangeButtons", true},
        {"bSeries", true},
    };
    // propertyOffset skips the inherited properties, leaving the class's own. A mismatch stops the
    // test here, before the loop can use an index that does not exist.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        EXPECT_STREQ(property.name(), expected[i].first);
        EXPECT_EQ(property.read(&supporter), expected[i].second) << expected[i].first;
        EXPECT_TRUE(property.isWritable()) << expected[i].first;
    }
    EXPECT_FALSE(supporter.HelpPending());
    EXPECT_EQ(supporter.HelpForm(), nullptr);
    EXPECT_EQ(supporter.TechForm(), nullptr);
    EXPECT_EQ(supporter.PCIForm(), nullptr);
    EXPECT_EQ(supporter.HeaderLabel(), nullptr);
    EXPECT_FALSE(supporter.OnGetCardString || supporter.OnBeginCalib || supporter.OnGetCalibString
                 || supporter.OnStartButtonClick || supporter.OnStopButtonClick);
}

// UseCardNameB chooses between the two names. The suffix carries its own leading space, so it can
// follow the name directly: "Vantor-8/16" and " Series" join to "Vantor-8/16 Series", and with
// bSeries off not even a space is left behind.
TEST(SupporterSettings, CardNameAndSeriesSuffix)
{
    QWidget owner;
    TSetupSupporter supporter(&owner);
    supporter.setCardNameA("A-8");
    supporter.setCardNameB("B-16");
    EXPECT_EQ(supporter.CardName(), "A-8");
    EXPECT_EQ(supporter.SeriesSuffix(), " Series");
    supporter.setUseCardNameB(true);
    supporter.setbSeries(false);
    EXPECT_EQ(supporter.CardName(), "B-16");
    EXPECT_EQ(supporter.SeriesSuffix(), "");
}

// ---- The card list and the header ----

struct CardCase
{
    const char *name;
    int count;
    // Card texts by index. An index below count without an entry is a card the handler leaves
    // unnamed.
    QMap<int, QString> names;
    bool series;
    QStringList memo;
    QString header;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CardCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const CardCase &c, std::ostream *out)
{
    *out << c.name;
}

class SupporterCards : public testing::TestWithParam<CardCase>
{
};

// The series setting, the handler and the count come before DoSetup, which fills the memo and the
// header within the call, so the checks can follow without an event loop.
TEST_P(SupporterCards, ListAndHeader)
{
    const CardCase &c = GetParam();
    SupporterWindow main;
    main.supporter->setbSeries(c.series);
    main.NameCards(c.names);
    SetCardCount(c.count);
    main.supporter->DoSetup();

    EXPECT_EQ(MemoLines(*main.supporter), c.memo);
    EXPECT_EQ(main.supporter->HeaderLabel()->text(), c.header);
    // The handler is asked once per index, in order, with the supporter as Sender.
    QList<int> indices;
    // For a count of 0 or -2 the loop does not run, so the handler must not have been asked at
    // all.
    for (int i = 0; i < c.count; ++i)
        indices.append(i);
    EXPECT_EQ(main.asked, indices);
    for (QObject *sender : main.senders)
        EXPECT_EQ(sender, main.supporter);
}

// The line break inside the text makes one card fill two memo lines.
const QString kVantor16 = "Vantor-16\r\nD/A Base Address: E800";
const QString kVantor8 = "Vantor-8\r\nD/A Base Address: D800";

// What counts as found is a text from the handler, not the driver's count. With a count of 3 and
// only index 1 named, the memo holds that card's two lines and no gaps for 0 and 2; with a count
// of 2 and no names, the result is the same as with no card. NegativeCount has a name ready for
// index 0 to show that it is not asked for. The last argument turns each case's name into part of
// the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Counts, SupporterCards,
    testing::Values(
        CardCase{"NoCard", 0, {}, true, {"No Card Found"}, "No Vantor-8/16 Series Card Found"},
        CardCase{"NegativeCount", -2, {{0, kVantor16}}, true, {"No Card Found"}, "No Vantor-8/16 Series Card Found"},
        CardCase{"OnlyIndex1Named", 3, {{1, kVantor16}}, true, {"Vantor-16", "D/A Base Address: E800"},
                 "Vantor-8/16 Series Settings Program"},
        CardCase{"TwoNamed", 2, {{0, kVantor16}, {1, kVantor8}}, true,
                 {"Vantor-16", "D/A Base Address: E800", "Vantor-8", "D/A Base Address: D800"},
                 "Vantor-8/16 Series Settings Program"},
        CardCase{"NoneNamed", 2, {}, true, {"No Card Found"}, "No Vantor-8/16 Series Card Found"},
        CardCase{"NoSeriesNoCard", 0, {}, false, {"No Card Found"}, "No Vantor-8/16 Found"},
        CardCase{"NoSeriesFound", 1, {{0, kVantor8}}, false, {"Vantor-8", "D/A Base Address: D800"},
                 "Vantor-8/16 Settings Program"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Notes under the card list ----

struct NotesCase
{
    const char *name;
    QMap<int, QString> names;
    QString notes;
    QStringList memo;
};

void PrintTo(const NotesCase &c, std::ostream *out)
{
    *out << c.name;
}

class SupporterNotes : public testing::TestWithParam<NotesCase>
{
};

// The driver reports two cards in each case, so the names alone decide whether the list holds
// cards. The notes handler is asked once either way.
TEST_P(SupporterNotes, FollowTheListOrTheNoCardText)
{
    const NotesCase &c = GetParam();
    SupporterWindow main;
    main.NameCards(c.names);
    SetCardCount(2);
    int asked = 0;
    // The locals are captured by reference, which holds because the handler is asked during
    // DoSetup, while they are in scope.
    main.supporter->OnGetCardListNotes = [&](QObject *sender) {
        EXPECT_EQ(sender, main.supporter);
        ++asked;
        return c.notes;
    };
    main.supporter->DoSetup();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(MemoLines(*main.supporter), c.memo);
}

// Notes are split into lines like card texts: two lines for the card and two for the notes make
// four entries. Empty notes add nothing, not even a blank line, so NoneToAdd expects a single
// entry.
INSTANTIATE_TEST_SUITE_P(
    Notes, SupporterNotes,
    testing::Values(NotesCase{"AfterTheCards", {{0, kVantor16}}, "one reason\ntwo reasons",
                              {"Vantor-16", "D/A Base Address: E800", "one reason", "two reasons"}},
                    NotesCase{"AfterNoCardFound", {}, "why not", {"No Card Found", "why not"}},
                    NotesCase{"NoneToAdd", {}, "", {"No Card Found"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The card handler switches on the whole card list. Without it the count of 3 is not even read,
// the header takes its normal text instead of the "No ... Found" one, and the help leaves out the
// sentence about the list but keeps its note.
TEST(SupporterSetup, WithoutCardHandlerNoListNoCommandNoDriver)
{
    SupporterWindow main;
    SetCardCount(3);
    // The library's counter is not reset here, so the test compares it before and after.
    const int callsBefore = CardCountCalls();
    ASSERT_GE(callsBefore, 0);
    bool notesAsked = false;
    main.supporter->OnGetCardListNotes = [&](QObject *) {
        notesAsked = true;
        return QString("note");
    };
    main.supporter->DoSetup();

    EXPECT_EQ(CardCountCalls(), callsBefore);
    EXPECT_FALSE(notesAsked) << "without a list there is nothing to add notes to";
    EXPECT_EQ(main.supporter->PCIForm(), nullptr);
    EXPECT_EQ(main.window->findChild<TPCIForm *>(), nullptr);
    EXPECT_EQ(main.window->findChild<QAction *>("DisplayPCI"), nullptr);
    EXPECT_EQ(main.supporter->HeaderLabel()->text(), "Vantor-8/16 Series Settings Program");
    EXPECT_FALSE(main.supporter->HelpForm()->HelpRich->toPlainText().contains("To see a list of"));
    EXPECT_TRUE(main.supporter->HelpForm()->HelpRich->toPlainText().contains("Note:"));
}

// One set-up reads the count exactly once. The help text then names the menu command, so its
// wording has to match the caption that the File menu entry gets.
TEST(SupporterSetup, CardHandlerAsksTheDriverOnce)
{
    SupporterWindow main;
    main.NameCards({{0, kVantor16}});
    SetCardCount(1);
    const int callsBefore = CardCountCalls();
    ASSERT_GE(callsBefore, 0);
    main.supporter->DoSetup();
    EXPECT_EQ(CardCountCalls(), callsBefore + 1);
    EXPECT_TRUE(main.supporter->HelpForm()->HelpRich->toPlainText().contains(
        "To see a list of Vantor-8/16 cards installed, click \"Display Vantor-8/16 Cards Installed\" under the File menu."));
}

// With the switch on before set-up, the header, the menu command, the list window's title and the
// help take the second name. The last check catches any place in the help that still uses
// CardNameA.
TEST(SupporterSetup, CardNameBIsUsedEverywhere)
{
    SupporterWindow main;
    main.supporter->setUseCardNameB(true);
    main.NameCards({});
    SetCardCount(0);
    main.supporter->DoSetup();

    EXPECT_EQ(main.supporter->HeaderLabel()->text(), "No Coreth-8/16 Series Card Found");
    EXPECT_EQ(main.window->findChild<QAction *>("DisplayPCI")->text(), "Display Coreth-8/16 Cards Installed");
    EXPECT_EQ(main.supporter->PCIForm()->windowTitle(), "Coreth-8/16 Cards installed");
    const QString help = main.supporter->HelpForm()->HelpRich->toPlainText();
    EXPECT_TRUE(help.startsWith("ORVAL Coreth-8/16 Series Settings Program"));
    EXPECT_TRUE(help.contains("Display Coreth-8/16 Cards Installed"));
    EXPECT_FALSE(help.contains("Vantor"));
}

TEST(SupporterSetup, HeaderLabelSpansTheTopOfTheClientArea)
{
    SupporterWindow main;
    // Shown first, because isVisible is false for a child of a hidden window, whatever the child's
    // own state.
    main.window->show();
    main.supporter->DoSetup();
    QLabel *header = main.supporter->HeaderLabel();
    EXPECT_EQ(header->objectName(), "HeaderLabel");
    EXPECT_EQ(header->parentWidget(), main.window->centralWidget());
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(header->font().family(), "Liberation Sans");
    EXPECT_EQ(header->font().pixelSize(), DesignPixelSize(18));
    EXPECT_TRUE(header->font().bold());
    EXPECT_EQ(header->palette().color(QPalette::WindowText), QColor(Qt::black));
    // The mask drops the vertical alignment bits, which this test leaves open.
    EXPECT_EQ(header->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(header->geometry(), QRect(0, 0, main.window->centralWidget()->width(), header->height()));

    main.window->resize(1000, 700);
    // Lets pending resize and layout events arrive before the geometry is read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(header->geometry(), QRect(0, 0, main.window->centralWidget()->width(), header->height()));
}

// The help, technical support and list windows are children of the main window, so they live
// exactly as long as it does, independent of the supporter. Of the three, only the list window is
// visible straight after set-up.
TEST(SupporterSetup, WindowsAreOwnedByTheMainWindow)
{
    SupporterWindow main;
    main.NameCards({});
    main.supporter->DoSetup();
    EXPECT_EQ(main.supporter->HelpForm()->parentWidget(), main.window.get());
    EXPECT_EQ(main.supporter->TechForm()->parentWidget(), main.window.get());
    EXPECT_EQ(main.supporter->PCIForm()->parentWidget(), main.window.get());
    EXPECT_FALSE(main.supporter->HelpForm()->isVisible());
    EXPECT_FALSE(main.supporter->TechForm()->isVisible());
    EXPECT_TRUE(main.supporter->PCIForm()->isVisible());
    // CallHow is inserted in the middle of this sentence, so its text must read on from "You can
    // call us" and into "for any".
    EXPECT_TRUE(main.supporter->TechForm()->TechMemo->toPlainText().contains(
        "You can call us on weekdays from 8 to 5 at 555-0100 for any"));

    // A QPointer turns null when its object is destroyed. Deleting the main window deletes the
    // supporter as well, so main.supporter must not be used after the reset.
    QPointer<TPCIForm> pci = main.supporter->PCIForm();
    main.window.reset();
    EXPECT_TRUE(pci.isNull());
}

// ---- The File menu command ----

struct MenuCase
{
    const char *name;
    // Menu captions from left to right, ampersands included.
    QStringList menus;
    int withCommand;   // index of the menu that gets the command, -1 for none
};

void PrintTo(const MenuCase &c, std::ostream *out)
{
    *out << c.name;
}

class SupporterMenu : public testing::TestWithParam<MenuCase>
{
};

// SupporterWindow gives each menu one entry. The menu that receives the command therefore has two,
// with the command ahead of "&Exit", and the others keep one.
TEST_P(SupporterMenu, CommandGoesFirstIntoTheFirstExactFile)
{
    const MenuCase &c = GetParam();
    SupporterWindow main(c.menus);
    main.NameCards({});
    main.supporter->DoSetup();

    const QList<QAction *> menus = main.window->menuBar()->actions();
    for (int i = 0; i < menus.size(); ++i) {
        const QList<QAction *> entries = menus[i]->menu()->actions();
        if (i == c.withCommand) {
            // Fatal on a mismatch, because the lines below index both entries.
            ASSERT_EQ(entries.size(), 2);
            EXPECT_EQ(entries[0]->objectName(), "DisplayPCI");
            EXPECT_EQ(entries[0]->text(), "Display Vantor-8/16 Cards Installed");
            // Owned by the menu, so the command is deleted together with it.
            EXPECT_EQ(entries[0]->parent(), menus[i]->menu());
            EXPECT_EQ(entries[1]->text(), "&Exit");
        } else {
            EXPECT_EQ(entries.size(), 1) << i;
        }
    }
    // The list window comes up whether or not the command could be added.
    ASSERT_NE(main.supporter->PCIForm(), nullptr);
    EXPECT_TRUE(main.supporter->PCIForm()->isVisible());
}

// The caption must equal "&File" exactly, so "&file" and "File" get no command. With two such
// menus only the first one gets it. In NoMenu the loop has nothing to visit, and the test rests on
// the list window's checks alone.
INSTANTIATE_TEST_SUITE_P(Menus, SupporterMenu,
                         testing::Values(MenuCase{"FileAndHelp", {"&File", "&Help"}, 0},
                                         MenuCase{"FileSecond", {"&Help", "&File"}, 1},
                                         MenuCase{"NoFile", {"&Help"}, -1},
                                         MenuCase{"LowerCase", {"&file", "&Help"}, -1},
                                         MenuCase{"NoAmpersand", {"File", "&Help"}, -1},
                                         MenuCase{"TwoFiles", {"&File", "&File"}, 0},
                                         MenuCase{"NoMenu", {}, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SupporterMenu, CommandShowsTheListAsTheSetUpLeftIt)
{
    SupporterWindow main;
    main.NameCards({{0, kVantor16}});
    SetCardCount(1);
    main.supporter->DoSetup();
    TPCIForm *pci = main.supporter->PCIForm();

    QTest::mouseClick(pci->CloseButton, Qt::LeftButton);
    EXPECT_FALSE(pci->isVisible());
    // Would show up if the command built the list anew: the memo would then read "No Card Found".
    // The handler's record likewise stays at the one call from set-up.
    SetCardCount(0);
    main.window->findChild<QAction *>("DisplayPCI")->trigger();
    EXPECT_TRUE(pci->isVisible());
    EXPECT_EQ(MemoLines(*main.supporter), QStringList({"Vantor-16", "D/A Base Address: E800"}));
    EXPECT_EQ(main.asked, QList<int>({0}));
}

TEST(SupporterWindows, CloseButtonAndEscHideTheirWindow)
{
    SupporterWindow main;
    main.NameCards({});
    main.supporter->DoSetup();
    TTechForm *tech = main.supporter->TechForm();
    TPCIForm *pci = main.supporter->PCIForm();
    tech->show();

    // The key goes to the memo, not the window, because Escape has to work while the text control
    // has the focus.
    QTest::keyClick(tech->TechMemo, Qt::Key_Escape);
    EXPECT_FALSE(tech->isVisible());
    tech->show();
    QTest::mouseClick(tech->CloseButton, Qt::LeftButton);
    EXPECT_FALSE(tech->isVisible());
    QTest::keyClick(pci->PCIMemo, Qt::Key_Escape);
    EXPECT_FALSE(pci->isVisible());
    // The windows are only hidden, not deleted, so they can be shown again.
    EXPECT_TRUE(main.window->findChild<TTechForm *>() && main.window->findChild<TPCIForm *>());
}

// ---- Idle and the help timer ----

TEST(SupporterIdle, SetUpRunsOnceAlthoughTheApplicationGoesIdleOften)
{
    SupporterWindow main;
    main.NameCards({{0, kVantor16}});
    SetCardCount(1);
    // Connects the idle handler to AppIdle, which does the set-up and ends the handler's
    // registration.
    SetApplicationIdleHandler(main.supporter, [&main](QObject *sender, bool &done) {
        main.supporter->AppIdle(sender, done);
    });
    main.window->show();
    // Several separate loops give the application repeated chances to go idle. A second set-up
    // would leave a second label, help window or menu command, which the counts below would
    // reveal.
    for (int i = 0; i < 5; ++i)
        RunEventLoop(20);

    EXPECT_FALSE(HasApplicationIdleHandler());
    EXPECT_EQ(main.window->findChildren<QLabel *>("HeaderLabel").size(), 1);
    EXPECT_EQ(main.window->findChildren<THelpForm *>().size(), 1);
    EXPECT_EQ(main.window->findChildren<QAction *>("DisplayPCI").size(), 1);
    EXPECT_EQ(main.asked, QList<int>({0}));
}

// The handler reads main.supporter, which dangles once the window has deleted the supporter. The
// registration must therefore end with the supporter, or the next idle moment would call into a
// destroyed object.
TEST(SupporterIdle, HandlerGoesWithTheSupporter)
{
    SupporterWindow main;
    SetApplicationIdleHandler(main.supporter, [&main](QObject *sender, bool &done) {
        main.supporter->AppIdle(sender, done);
    });
    main.window.reset();
    RunEventLoop(20);
    EXPECT_FALSE(HasApplicationIdleHandler());
}

// DoSetup leaves the help window hidden but pending, and a timer shows it once the event loop
// runs.
TEST(SupporterTimer, HelpWindowShownOnceAtTheFirstTick)
{
    SupporterWindow main;
    main.window->show();
    main.supporter->DoSetup();
    THelpForm *help = main.supporter->HelpForm();
    EXPECT_TRUE(main.supporter->HelpPending());
    EXPECT_FALSE(help->isVisible());

    ASSERT_TRUE(QTest::qWaitFor([help] { return help->isVisible(); }, 2000));
    EXPECT_FALSE(main.supporter->HelpPending());

    help->hide();
    // Waits on with the window hidden again, so a timer that kept ticking would have the chance to
    // bring it back.
    QTest::qWait(300);
    EXPECT_FALSE(help->isVisible());
}

// Deleting the supporter takes it out of its parent's child list, so the window does not delete it
// again. The help window belongs to the main window and survives, but with the supporter gone
// nothing may show it any more.
TEST(SupporterTimer, SupporterDestroyedBeforeTheTick)
{
    SupporterWindow main;
    main.supporter->DoSetup();
    delete main.supporter;
    QTest::qWait(200);
    EXPECT_FALSE(main.window->findChild<THelpForm *>()->isVisible());
}

} // namespace
