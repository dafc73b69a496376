// The help, technical-support and cards-installed windows: layout, scale, keys and the tour start.
#include "DesignFonts.h"
#include "FormLayout.h"
#include "StartTour.h"
#include "TBoardImage.h"
#include "THelpForm.h"
#include "TPCIForm.h"
#include "TTechForm.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

// ---- Screen scale ----

struct ScaleCase
{
    QSize screen;
    // The table fits the smaller of width / 800 and height / 450, but no less than 1. For 1366 x
    // 768 that is 1.7075 against 1.7067, so the height decides; 640 x 480 would give 0.8 and stays
    // at 1.
    double scale;
    int clientWidth;   // of the 305-wide help window
};

void PrintTo(const ScaleCase &c, std::ostream *out)
{
    *out << c.screen.width() << "x" << c.screen.height();
}

class HelpScale : public testing::TestWithParam<ScaleCase>
{
};

TEST_P(HelpScale, FromTheScreenSize)
{
    const ScaleCase &c = GetParam();
    EXPECT_DOUBLE_EQ(HelpScreenScale(c.screen), c.scale);
    // The width is rounded to whole pixels: 305 * 1.28 = 390.4 becomes 390, and 305 * 768 / 450 =
    // 520.5 becomes 521.
    EXPECT_EQ(ScaleClientSize(QSize(305, 140), HelpScreenScale(c.screen)).width(), c.clientWidth);
}

INSTANTIATE_TEST_SUITE_P(Screens, HelpScale,
                         testing::Values(ScaleCase{{640, 480}, 1.0, 305}, ScaleCase{{800, 600}, 1.0, 305},
                                         ScaleCase{{1024, 768}, 1.28, 390}, ScaleCase{{1280, 1024}, 1.6, 488},
                                         ScaleCase{{1920, 1080}, 2.4, 732}, ScaleCase{{1366, 768}, 768 / 450.0, 521}));

TEST(HelpScale, HalvesRoundToEven)
{
    // Width and height round on their own. Rounding halves upwards would also turn 7.5 into 8 but
    // 4.5 into 5, so the height is the side that tells the two rules apart here.
    EXPECT_EQ(ScaleClientSize(QSize(5, 3), 1.5), QSize(8, 4));        // 7.5 -> 8, 4.5 -> 4
    EXPECT_EQ(ScaleClientSize(QSize(305, 125), 1.5), QSize(458, 188)); // 457.5 -> 458, 187.5 -> 188
}

// ---- Layout after the builders ----

class SupportWindows : public testing::Test
{
protected:
    void SetUp() override { owner.resize(889, 645); }
    QWidget owner;
};

TEST_F(SupportWindows, TechnicalSupportFitsItsControls)
{
    TTechForm *form = BuildTechForm(&owner, "ORVAL", "weekdays");
    EXPECT_EQ(form->objectName(), "TechForm");
    EXPECT_EQ(form->windowTitle(), "Technical Support");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(305, 122));
    EXPECT_EQ(form->TechMemo->geometry(), QRect(0, 0, 305, 89));
    EXPECT_EQ(form->CloseButton->geometry(), QRect(116, 97, 73, 25));
    EXPECT_EQ(form->CloseButton->text(), "Close");
    EXPECT_TRUE(form->TechMemo->isReadOnly());

    // Memo anchored to all sides, button to the bottom only.
    ResizeClient(form, QSize(405, 222));
    // The 100 extra pixels each way go to the memo in full, while the button keeps its size and
    // its distance to the bottom. Its centre scales: 152 * 405 / 305 = 201 in whole numbers, less
    // half the width, 36, gives left 165.
    EXPECT_EQ(form->TechMemo->geometry(), QRect(0, 0, 405, 189));
    EXPECT_EQ(form->CloseButton->geometry(), QRect(165, 197, 73, 25));   // centre 152 of 305 -> 201 of 405
}

TEST_F(SupportWindows, CardsInstalledKeepsItsButtonAt115)
{
    TPCIForm *form = BuildPCIForm(&owner, "Vantor-8/16");
    EXPECT_EQ(form->objectName(), "PCIForm");
    EXPECT_EQ(form->windowTitle(), "Vantor-8/16 Cards installed");
    // This window is on screen as soon as it is built; the technical-support and help windows stay
    // hidden until show().
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(305, 122));
    EXPECT_EQ(form->PCIMemo->geometry(), QRect(0, 0, 305, 89));
    // Centring would put a 73-wide button at (305 - 73) / 2 = 116, as in the technical-support
    // window, so the 115 here does not come from that sum.
    EXPECT_EQ(form->CloseButton->geometry(), QRect(115, 97, 73, 25));
    EXPECT_TRUE(form->PCIMemo->toPlainText().isEmpty());
    EXPECT_EQ(form->PCIMemo->font().family(), "Liberation Sans");
    EXPECT_EQ(form->PCIMemo->font().pixelSize(), DesignPixelSize(10));
    EXPECT_TRUE(form->PCIMemo->font().bold());
}

TEST_F(SupportWindows, HelpWindowLayout)
{
    THelpForm *form = BuildHelpForm(&owner, "ORVAL", "Vantor-8/16", " Series", true, true);
    // The expected height and the button's place build on the measured label height, since it
    // depends on the installed font. The text box does not: it starts at 24 whatever the label's
    // height.
    const int labelHeight = QFontMetrics(DesignFont("Verdana", 12, true)).height();
    EXPECT_EQ(form->objectName(), "HelpForm");
    EXPECT_EQ(form->windowTitle(), "Instructions for Settings utility");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->CloseButton, nullptr);
    // The offscreen screen is 800 x 600, which leaves the window unscaled.
    EXPECT_EQ(form->size(), QSize(305, labelHeight + 72 + 16 + 24 + 8));
    EXPECT_EQ(form->HelpLabel->geometry(), QRect(0, 0, 305, labelHeight));
    EXPECT_EQ(form->HelpLabel->text(), "How to use this program");
    EXPECT_EQ(form->HelpRich->geometry(), QRect(0, 24, 305, 72));
    // Left is the centre, 152, less half the width, 86; top is the label height plus the box's 72
    // and a gap of 16.
    EXPECT_EQ(form->StartButton->geometry(), QRect(66, labelHeight + 88, 172, 24));
    EXPECT_TRUE(form->HelpRich->isReadOnly());
    EXPECT_EQ(form->HelpRich->palette().color(QPalette::Base), QColor(221, 221, 221));
    EXPECT_TRUE(form->HelpRich->toPlainText().startsWith("ORVAL Vantor-8/16 Series Settings Program\n\nThis program"));
    EXPECT_TRUE(form->StartButton->isDefault());
    EXPECT_EQ(form->HelpRich->textCursor().position(), 0);   // shown from the title on
    form->show();
    // Qt has a focus widget to report while one of its windows is active, so the form is activated
    // by hand before the focus is read.
    QApplication::setActiveWindow(form);
    EXPECT_EQ(QApplication::focusWidget(), form->StartButton);
}

TEST_F(SupportWindows, HelpWindowControlsFollowTheScale)
{
    THelpForm *form = BuildHelpForm(&owner, "ORVAL", "Vantor-8/16", " Series", false, false);
    const QSize before = form->size();
    ResizeClient(form, ScaleClientSize(before, 1.28));
    const QSize after = form->size();
    EXPECT_EQ(after.width(), 390);
    EXPECT_EQ(form->HelpLabel->width(), 390);
    EXPECT_EQ(form->HelpRich->geometry(), QRect(0, 24, 390, 72 + after.height() - before.height()));
    // 8 pixels above the bottom edge; its centre (152 of 305) at the same fraction of 390.
    EXPECT_EQ(form->StartButton->geometry(), QRect(152 * 390 / 305 - 86, after.height() - 8 - 24, 172, 24));
}

TEST(TechSupportText, BuiltFromCompanyAndCallPhrase)
{
    EXPECT_EQ(TechSupportText("ORVAL", "at 555-0100"),
              "There are several ways to get technical support. First and fastest is to skim the relevant sections "
              "of the manual. However, some questions require personal assistance, and ORVAL stands ready to provide "
              "that help. You can call us at 555-0100 for any of your product questions.\r\n\r\nIn order to provide "
              "the best and fastest support possible, we ask that you be at your computer when you call, and have "
              "the ORVAL product manual and Software Master CD at hand.");
    // An empty company name is put in as it is, so the spaces on both sides of it meet and stay
    // double.
    const QString empty = TechSupportText("", "at 555-0100");
    EXPECT_TRUE(empty.contains("assistance, and  stands ready"));
    EXPECT_TRUE(empty.contains("have the  product manual"));
}

TEST_F(SupportWindows, TechMemoHoldsThreeLines)
{
    TTechForm *form = BuildTechForm(&owner, "ORVAL", "at 555-0100");
    // The text parts its paragraphs with two pairs of carriage return and line feed. In the memo a
    // pair counts as one line break, so splitting gives text, blank, text; counting the characters
    // singly would give five lines.
    const QStringList lines = form->TechMemo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("for any of your product questions."));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].startsWith("In order to provide"));
}

TEST_F(SupportWindows, ClosingOnlyHides)
{
    // QPointer turns null when its object is destroyed, so the last check shows that closing kept
    // all three windows. Handling pending events after close() lets posted consequences take
    // effect before visibility is read.
    QPointer<THelpForm> help = BuildHelpForm(&owner, "ORVAL", "Vantor-8/16", " Series", true, true);
    QPointer<TTechForm> tech = BuildTechForm(&owner, "ORVAL", "at 555-0100");
    QPointer<TPCIForm> pci = BuildPCIForm(&owner, "Vantor-8/16");
    for (QWidget *form : std::initializer_list<QWidget *>{help, tech, pci}) {
        form->show();
        EXPECT_TRUE(form->close());
        QCoreApplication::processEvents();
        EXPECT_FALSE(form->isVisible());
    }
    EXPECT_TRUE(help && tech && pci);
}

TEST_F(SupportWindows, EscPressesTheCloseButtons)
{
    TTechForm *tech = BuildTechForm(&owner, "ORVAL", "at 555-0100");
    TPCIForm *pci = BuildPCIForm(&owner, "Vantor-8/16");
    for (TSupportForm *form : std::initializer_list<TSupportForm *>{tech, pci}) {
        form->show();
        // Counting the button's own signal, and not just looking for a hidden window, shows that
        // Esc goes through the button, so whatever is connected to its click runs too.
        QSignalSpy clicks(form->CancelButton(), &QPushButton::clicked);
        // From the memo as well as from the button.
        QTest::keyClick(form->findChild<QPlainTextEdit *>(), Qt::Key_Escape);
        QTest::keyClick(form->CancelButton(), Qt::Key_Escape);
        EXPECT_EQ(clicks.count(), 2) << form->objectName().toStdString();
    }
}

TEST_F(SupportWindows, HelpWindowIsCentredOverTheMainWindowAtItsFirstShowingOnly)
{
    owner.setGeometry(100, 50, 889, 645);
    owner.show();
    THelpForm *form = BuildHelpForm(&owner, "ORVAL", "Vantor-8/16", " Series", true, true);
    form->show();
    EXPECT_NEAR(form->geometry().center().x(), owner.frameGeometry().center().x(), 2);
    EXPECT_NEAR(form->geometry().center().y(), owner.frameGeometry().center().y(), 2);

    form->hide();
    // Moved while hidden: if showing centred the window a second time, this position would be
    // lost.
    form->move(10, 20);
    form->show();
    EXPECT_EQ(form->pos(), QPoint(10, 20));
}

// ---- Start: the tour begins at the first board image among the main window's direct children ----

// Counts the tour-start messages a board image receives.
class TourCounter : public QObject
{
public:
    // Returns false so that the message still reaches the board image; names are recorded in the
    // order of arrival.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == WM_STARTTOUR)
            tours.append(watched->objectName());
        return false;
    }
    QStringList tours;
};

enum class Press { StartClick, Enter, Esc };
// The layouts differ in where the boards hang. In MainWindowCentral they are children of the
// central widget, a level below the QMainWindow itself, and still count as direct; one inside a
// panel does not.
enum class Layout { NoBoard, BoardsAmongOthers, BoardInPanelOnly, BoardInPanelThenDirect, MainWindowCentral };

struct TourCase
{
    const char *name;
    Layout layout;
    Press press;
    QStringList tours;   // names of the board images that received the message, in order
};

void PrintTo(const TourCase &c, std::ostream *out)
{
    *out << c.name;
}

class HelpStart : public testing::TestWithParam<TourCase>
{
};

TEST_P(HelpStart, SendsTheTourStartToTheFirstDirectBoardImage)
{
    const TourCase &c = GetParam();
    TourCounter counter;
    // Declared after the counter and so destroyed before it, together with the images the counter
    // watches. client is a plain pointer: either this window itself or the central widget that the
    // QMainWindow owns.
    std::unique_ptr<QWidget> mainWindow;
    QWidget *client = nullptr;
    if (c.layout == Layout::MainWindowCentral) {
        auto *frame = new QMainWindow;
        client = new QWidget;
        frame->setCentralWidget(client);
        mainWindow.reset(frame);
    } else {
        mainWindow = std::make_unique<QWidget>();
        client = mainWindow.get();
    }
    // Qt lists children in the order they were created, so the order of these calls decides which
    // board is the first.
    const auto board = [&](QWidget *parent, const char *name) {
        auto *image = new TBoardImage(parent);
        image->setObjectName(name);
        image->installEventFilter(&counter);
    };
    const auto panel = [&] { return new QWidget(client); };
    // A widget of another kind comes before the boards in all layouts, so the search has to go by
    // type and cannot simply take the first child.
    new QLabel("before", client);
    switch (c.layout) {
    case Layout::NoBoard:
        break;
    case Layout::BoardsAmongOthers:
    case Layout::MainWindowCentral:
        board(client, "first");
        new QLabel("between", client);
        board(client, "second");
        break;
    case Layout::BoardInPanelOnly:
        board(panel(), "nested");
        break;
    case Layout::BoardInPanelThenDirect:
        board(panel(), "nested");
        board(client, "direct");
        break;
    }

    THelpForm *form = BuildHelpForm(mainWindow.get(), "ORVAL", "Vantor-8/16", " Series", true, true);
    mainWindow->show();
    form->show();
    QApplication::setActiveWindow(form);
    switch (c.press) {
    case Press::StartClick:
        QTest::mouseClick(form->StartButton, Qt::LeftButton);
        break;
    case Press::Enter:
        // The keys go to the text box and not to the button, which shows that Enter and Esc work
        // from there; both are expected to start the tour just as a click does.
        QTest::keyClick(form->HelpRich, Qt::Key_Return);
        break;
    case Press::Esc:
        QTest::keyClick(form->HelpRich, Qt::Key_Escape);
        break;
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(counter.tours, c.tours);
}

INSTANTIATE_TEST_SUITE_P(
    Tours, HelpStart,
    testing::Values(TourCase{"StartAtFirstOfTwo", Layout::BoardsAmongOthers, Press::StartClick, {"first"}},
                    TourCase{"EnterAtFirstOfTwo", Layout::BoardsAmongOthers, Press::Enter, {"first"}},
                    TourCase{"EscAtFirstOfTwo", Layout::BoardsAmongOthers, Press::Esc, {"first"}},
                    TourCase{"NoBoardOnlyHides", Layout::NoBoard, Press::StartClick, {}},
                    TourCase{"NestedBoardIsNotFound", Layout::BoardInPanelOnly, Press::Esc, {}},
                    TourCase{"DirectBoardAfterNestedOne", Layout::BoardInPanelThenDirect, Press::StartClick, {"direct"}},
                    TourCase{"CentralWidgetOfAMainWindow", Layout::MainWindowCentral, Press::Esc, {"first"}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Place of the cards-installed window ----

struct BelowMenuCase
{
    const char *name;
    QRect free;
    QSize outer;
    QPoint expected;
};

void PrintTo(const BelowMenuCase &c, std::ostream *out)
{
    *out << c.name;
}

class BelowMenu : public testing::TestWithParam<BelowMenuCase>
{
};

TEST_P(BelowMenu, RightOfTheClientAreaBelowTheMenuAndOnTheWorkArea)
{
    const QRect workArea(0, 0, 640, 480);
    EXPECT_EQ(BelowMenuAtRight(GetParam().free, GetParam().outer, workArea), GetParam().expected);
}

// Left is the free area's right end less the window's width: 10 + 600 - 305 = 305. The result is
// then moved onto the work area: 304 + 889 - 305 = 888 goes back to 640 - 305 = 335, and a top of
// 400 to 480 - 140 = 340. For a window wider than the screen the two limits clash and the left
// edge wins: 0, not 640 - 700 = -60.
INSTANTIATE_TEST_SUITE_P(
    Places, BelowMenu,
    testing::Values(BelowMenuCase{"InsideTheClientArea", {10, 60, 600, 400}, {305, 140}, {305, 60}},
                    BelowMenuCase{"ClientAreaPastTheRightEdge", {304, 98, 889, 627}, {305, 140}, {335, 98}},
                    BelowMenuCase{"ClientAreaLeftOfTheScreen", {-500, 40, 600, 400}, {305, 140}, {0, 40}},
                    BelowMenuCase{"TooLowForTheScreen", {10, 400, 600, 400}, {305, 140}, {305, 340}},
                    BelowMenuCase{"WiderThanTheScreen", {10, 60, 600, 400}, {700, 140}, {0, 60}}),
    [](const auto &info) { return std::string(info.param.name); });

// In a main window with a menu bar, and in a plain window holding its menu bar itself.
TEST(CardsInstalledPlace, ClearOfTheMenuBarAtTheRightOfTheClientArea)
{
    QMainWindow main;
    main.menuBar()->addMenu("&File");
    main.setCentralWidget(new QWidget);
    QWidget plain;
    auto *plainMenu = new QMenuBar(&plain);
    plainMenu->addMenu("&File");
    plainMenu->setGeometry(0, 0, 500, 20);
    for (QWidget *owner : std::initializer_list<QWidget *>{&main, &plain}) {
        // The owner gets its geometry and is on screen before the builder runs, because the
        // expected place is worked out from global positions.
        owner->setGeometry(40, 30, 500, 400);
        owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner));
        const QMenuBar *menu = owner == &main ? main.menuBar() : plainMenu;
        const QWidget *client = owner == &main ? main.centralWidget() : owner;
        TPCIForm *pci = BuildPCIForm(owner, "Vantor-8/16");
        const QRect frame = pci->frameGeometry();
        // The frame is compared, not the inner area, so the title bar too has to stay clear of the
        // menu. Mapping the bar's height gives the first row below it; QRect::right() is the last
        // column inside, hence width - 1 for the client.
        EXPECT_EQ(frame.top(), menu->mapToGlobal(QPoint(0, menu->height())).y()) << owner->metaObject()->className();
        EXPECT_EQ(frame.right(), client->mapToGlobal(QPoint(client->width() - 1, 0)).x());
    }
}

} // namespace
