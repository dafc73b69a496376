// The calibration program's windows on a laptop's screen, 1366 x 768 under openbox (run through
// tests/support/with-x.sh), at 100 % and, registered a second time, at QT_SCALE_FACTOR=1.5:
// every window opens whole with its controls on the screen, the Automatic window opens where it
// was left, a place that no longer fits is brought back onto the screen, closing it during a
// run asks first, and its diagnoses show in whole lines in the screen's fonts.
#include "AutoCalEntry.h"
#include "AutoCalPrompt.h"
#include "AutoCalResultsView.h"
#include "AutoCalServices.h"
#include "AutoCalWindow.h"
#include "ErrorChartView.h"
#include "HistoryWindow.h"
#include "LaboratoryDialog.h"
#include "MainUnit.h"
#include "RunDetailsPanel.h"
#include "SetTagDialog.h"
#include "WholeLinesPane.h"

#include "History.h"
#include "SettingsFile.h"
#include "SimCards.h"

#include "ModalWatcher.h"
#include "PrivateHomes.h"
#include "SimulatedMeter.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

SIM_CARDS("48F0@E800:E400");

namespace {

::testing::Environment *const homes = ::testing::AddGlobalTestEnvironment(new PrivateHomes);

const QString PlaceKey = QStringLiteral("autocal/window");
const cardmodel::CardKey Card{0x48F0, 0xE800};
constexpr int WindowWait = 10000; // [ms] for the window manager

std::string Text(const QRect &rect)
{
    std::ostringstream text;
    text << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    return text.str();
}

// The window's frame as the window system reports it now: QWidget::frameGeometry() may keep the
// frame it knew when the window last moved, none for a window framed after that.
QRect Frame(const QWidget &window)
{
    return window.windowHandle() ? window.geometry().marginsAdded(window.windowHandle()->frameMargins())
                                 : window.frameGeometry();
}

// Mapped, and framed by the window manager.
bool Framed(const QWidget &window)
{
    return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed()
           && Frame(window) != window.geometry();
}

// The window's frame lies within its screen, and each control is shown whole within the
// window and the screen: not off the screen, cut by the window's edge or scrolled away.
void ExpectWhole(const QWidget &window, const std::vector<QWidget *> &controls)
{
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(Frame(window))) << "frame " << Text(Frame(window)) << " on a screen of " << Text(screen);
    for (QWidget *control : controls) {
        const QString name = control->objectName().isEmpty() ? control->property("text").toString() : control->objectName();
        const QRect global(control->mapToGlobal(QPoint(0, 0)), control->size());
        EXPECT_TRUE(control->isVisible()) << name.toStdString();
        EXPECT_TRUE(screen.contains(global)) << name.toStdString() << " at " << Text(global);
        EXPECT_EQ(control->visibleRegion().boundingRect(), control->rect()) << name.toStdString() << " cut off";
    }
}

// A block of the card in which every byte differs from what the card holds: the longest list of
// changes a restore can ask about.
CalImage EveryByteOtherThan(const CalImage &block)
{
    CalImage other = block;
    for (uint8_t &byte : other)
        byte = static_cast<uint8_t>(byte + 1);
    for (int channel = 0; channel < 16; ++channel)
        other[0xF0 + channel] = static_cast<uint8_t>((block[0xF0 + channel] + 1) % RangeCount);
    return other;
}

// A step's errors [V] and trim, each error with its uncertainty.
autocal::StepResult Step(double asFound, int trim, double asLeft)
{
    autocal::StepResult step;
    step.asFoundError = asFound;
    step.trim = trim;
    step.asLeftError = asLeft;
    step.asFoundUncertainty = step.asLeftUncertainty = 0.00012;
    return step;
}

// A run on a 16-channel card with the widest texts a row can have: errors of three digits
// before the point, each with its uncertainty, and an indeterminate channel.
autocal::RunResult MeasuredRun()
{
    autocal::RunResult result;
    for (int channel = 0; channel < 16; ++channel)
        result.spec.channels.push_back(channel);
    result.limit.value = 0.0007;
    for (int channel : result.spec.channels) {
        autocal::ChannelResult row;
        row.channel = channel;
        row.minScale = Step(-0.205, 1200, -0.0001);
        row.fullScale = Step(-0.211, 63000, -0.0006);
        row.verdict = channel == 3 ? autocal::Verdict::Indeterminate : autocal::Verdict::Pass;
        result.channels.push_back(row);
    }
    result.asLeft = CalImage{};
    result.verdict = autocal::Verdict::Pass;
    return result;
}

class AutoCalWindowScreenTest : public ::testing::Test
{
protected:
    // The calibration program as it starts, with the automatic window opened from it.
    void Start()
    {
        frm = std::make_unique<TMainFrm>();
        frm->show();
        AutoCalWindow::Services services = DefaultAutoCalServices();
        services.findMeters = nullptr; // no discovery beyond this machine
        entry = new AutoCalEntry(*frm, std::move(services));
        window = entry->AutoWindow;
    }

    void Open()
    {
        Start();
        entry->AutoButton->click();
        WaitFramed(*window);
        ASSERT_FALSE(HasFailure());
    }

    // Until the window is framed, and placed again with its frame where needed.
    static void WaitFramed(const QWidget &shown)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(shown); }, WindowWait))
            << shown.objectName().toStdString() << (shown.isVisible() ? " shown" : " hidden")
            << (shown.windowHandle() && shown.windowHandle()->isExposed() ? " exposed" : " not exposed") << ", frame "
            << Text(Frame(shown)) << ", client " << Text(shown.geometry());
        QTest::qWait(300);
    }

    void Close()
    {
        window->close();
        frm.reset();
    }

    QRect Screen() const { return window->screen()->geometry(); }

    ModalWatcher watcher;
    std::unique_ptr<TMainFrm> frm;
    AutoCalEntry *entry = nullptr;
    AutoCalWindow *window = nullptr;
};

// Each window of the program, as the person opens it, with the controls that went off a small
// screen before.
TEST_F(AutoCalWindowScreenTest, EveryWindowOpensWholeOnTheScreen)
{
    autocal::privateSettings().remove(PlaceKey);
    const CalRegisters card{0xE800, 0xE400};
    std::filesystem::remove_all(autocal::cardHistoryFolder(Card));
    autocal::beginEntry(Card, autocal::EntryKind::Load, EveryByteOtherThan(card.ReadBlock()));
    const SimulatedMeter meter;
    ASSERT_NE(meter.port(), 0) << "veldrv-sim dmm did not start";
    Open();
    HistoryWindow &history = *entry->History;
    RunDetailsPanel &details = *window->Details;

    // A box is looked at once it is framed on the screen, then answered.
    int boxesSeen = 0;
    QElapsedTimer boxShown;
    watcher.ReadyToAnswer = [&](QMessageBox &box) {
        if (!boxShown.isValid())
            boxShown.start();
        if (!Framed(box) && !boxShown.hasExpired(WindowWait))
            return false;
        boxShown.invalidate();
        EXPECT_TRUE(Framed(box)) << box.text().toStdString() << ", frame " << Text(Frame(box));
        QTest::qWait(300); // placed again with its frame
        std::vector<QWidget *> buttons;
        for (QAbstractButton *button : box.buttons())
            buttons.push_back(button);
        ExpectWhole(box, buttons);
        ++boxesSeen;
        return true;
    };

    const struct
    {
        const char *Name;
        std::function<QWidget *()> Open;    // shows it; nothing for a message box, seen meanwhile
        std::function<std::vector<QWidget *>()> Controls;
        std::function<void()> Close;
    } cases[] = {
        {"calibration window", [&] { return frm.get(); },
         [&] { return std::vector<QWidget *>{entry->AutoButton, frm->ExitButton, frm->DoneButton}; }, [] {}},
        {"Automatic window", [&] { return window; },
         [&] {
             return std::vector<QWidget *>{details.LaboratoryButton, window->HistoryButton, details.HumidityEdit,
                                           window->StartButton, window->MeterBox};
         },
         [] {}},
        {"Automatic window after a run",
         [&] {
             window->MeterBox->setCurrentText(meter.resource());
             window->ScannerCheck->setChecked(true);
             for (int channel = 0; channel < ChannelCapacity; ++channel)
                 window->ChannelChecks[channel]->setChecked(channel == 0);
             window->VerifyButton->click();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 120000));
             return window;
         },
         [&] {
             return std::vector<QWidget *>{window->VerdictLabel, window->CertificateLabel, window->CertificateButton,
                                           window->HistoryButton};
         },
         [] {}},
        {"Laboratory dialog",
         [&] {
             details.LaboratoryButton->click();
             return details.Laboratory;
         },
         [&] { return std::vector<QWidget *>{details.Laboratory->AddressEdit, details.Laboratory->OkButton}; },
         [&] { details.Laboratory->reject(); }},
        {"error box",
         [&] {
             for (QCheckBox *check : window->ChannelChecks)
                 check->setChecked(false);
             window->StartButton->click();
             return nullptr;
         },
         [] { return std::vector<QWidget *>{}; }, [] {}},
        {"History window",
         [&] {
             window->HistoryButton->click();
             return &history;
         },
         [&] {
             return std::vector<QWidget *>{history.CloseButton, history.SetTagButton, history.RestoreFoundButton,
                                           history.Entries};
         },
         [] {}},
        {"Set Tag dialog",
         [&] {
             EXPECT_TRUE(QTest::qWaitFor([&] { return history.SetTagButton->isEnabled(); }, WindowWait));
             history.SetTagButton->click();
             return history.TagDialog.data();
         },
         [&] { return std::vector<QWidget *>{history.TagDialog->TagEdit, history.TagDialog->OkButton}; },
         [&] { history.TagDialog->reject(); }},
        {"restore's question",
         [&] {
             history.Entries->selectRow(history.Entries->rowCount() - 1); // the load's backup
             watcher.QueueAnswer(QMessageBox::No);
             history.RestoreFoundButton->click();
             return nullptr;
         },
         [] { return std::vector<QWidget *>{}; }, [] {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int boxesBefore = boxesSeen;
        QWidget *opened = c.Open();
        if (!opened) {
            EXPECT_EQ(boxesSeen, boxesBefore + 1) << "a message box";
            continue;
        }
        // On top, as a window that another covers whole counts as not shown.
        opened->raise();
        opened->activateWindow();
        WaitFramed(*opened);
        ExpectWhole(*opened, c.Controls());
        c.Close();
    }
    ASSERT_FALSE(watcher.Boxes.empty());
    EXPECT_TRUE(watcher.Boxes.back().Text.contains("... and ")) << "the changes listed as far as the screen has room";
    history.close();
    Close();
}

// A 16-channel card's run, with a line of the records store's under the verdict: every column
// and every channel of the table shown without the table scrolling; on a screen with room for
// both, the whole chart beside the table on the screen; on a smaller one, the chart under the
// table, as wide as the window, for the window to scroll to.
TEST_F(AutoCalWindowScreenTest, ARunsResultsShowWhole)
{
    autocal::privateSettings().remove(PlaceKey);
    Open();
    window->showStoreNotice(QStringLiteral("3 events kept in /home/a-long-user-name/.local/share/kordel-cards/history "
                                           "uploaded to the records store postgresql://calibration@records.lab.example/records"));
    window->Results->startRun(MeasuredRun().spec.channels, 0, false);
    window->Results->showResult(MeasuredRun());
    ASSERT_TRUE(window->Results->Chart);
    QTest::qWait(100);
    const QTableWidget &table = *window->Results->Table;
    EXPECT_GE(table.viewport()->width(), table.horizontalHeader()->length())
        << "every column of the table shown, the verdicts too";
    EXPECT_GE(table.viewport()->height(), table.verticalHeader()->length())
        << "every channel of a 16-channel card shown without scrolling";
    const auto global = [](const QWidget &shown) { return QRect(shown.mapToGlobal(QPoint(0, 0)), shown.size()); };
    const QWidget &chart = *window->Results->Chart;
    if (Screen().height() < 700) {
        EXPECT_GT(global(chart).top(), global(table).bottom()) << "the chart under the table";
        EXPECT_GE(chart.width(), table.width());
        return;
    }
    EXPECT_GT(global(chart).left(), global(table).right()) << "the chart beside the table";
    for (const QWidget *shown : {static_cast<const QWidget *>(&table), &chart}) {
        EXPECT_TRUE(Screen().contains(global(*shown))) << shown->objectName().toStdString() << " at " << Text(global(*shown));
        EXPECT_EQ(shown->visibleRegion().boundingRect(), shown->rect()) << shown->objectName().toStdString();
        EXPECT_GE(shown->height(), 200) << shown->objectName().toStdString();
    }
    Close();
}

TEST_F(AutoCalWindowScreenTest, OpensWhereItWasLeft)
{
    // Moved and resized by the person, it opens there the next time. Even sizes in the screen's
    // own pixels at 150 % too.
    autocal::privateSettings().remove(PlaceKey);
    Open();
    const QRect screen = Screen();
    const QRect moved(QPoint(screen.width() / 20 * 2, screen.height() / 20 * 2),
                      QSize(screen.width() * 3 / 8 * 2, screen.height() * 3 / 8 * 2));
    window->setGeometry(moved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == moved.size(); }, WindowWait));
    QTest::qWait(300);
    const QRect left = window->frameGeometry();
    Close();
    Open();
    EXPECT_EQ(window->frameGeometry(), left);
    Close();
    // The program started and closed without the window opened leaves its place alone.
    Start();
    frm->close();
    frm.reset();
    Open();
    EXPECT_EQ(window->frameGeometry(), left);
    Close();

    // Kept on a larger monitor that is gone: brought back onto this screen, shrunk to it.
    autocal::privateSettings().setValue(PlaceKey, QRect(1700, 900, 1800, 1000));
    Open();
    EXPECT_TRUE(Screen().contains(window->frameGeometry())) << "frame " << Text(window->frameGeometry());
    Close();
}

// The window manager's close (Alt+F4) during a run asks; No keeps the run, Yes cancels it and
// the block goes back as found.
TEST_F(AutoCalWindowScreenTest, ClosingDuringARunAsksFirst)
{
    Open();
    const CalImage asFound = CalRegisters{0xE800, 0xE400}.ReadBlock();
    window->MeterBox->setCurrentText(QStringLiteral("manual"));
    window->ScannerCheck->setChecked(false);
    window->ChannelChecks[0]->setChecked(true);
    for (int channel = 1; channel < ChannelCapacity; ++channel)
        window->ChannelChecks[channel]->setChecked(false);
    QTest::mouseClick(window->StartButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Prompt->isVisible(); }, WindowWait))
        << window->StatusLabel->text().toStdString() << " " << watcher.Boxes.size();
    const auto altF4 = [&] {
        QProcess::execute(QStringLiteral("xdotool"), {"windowactivate", "--sync", QString::number(window->winId()),
                                                      "key", "alt+F4"});
    };

    watcher.QueueAnswer(QMessageBox::No);
    altF4();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.Boxes.empty(); }, WindowWait));
    EXPECT_TRUE(watcher.Boxes.back().Text.startsWith("A calibration is running. Close the window and cancel it?"))
        << watcher.Boxes.back().Text.toStdString();
    QTest::qWait(200);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->running());

    watcher.QueueAnswer(QMessageBox::Yes);
    altF4();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, WindowWait));
    EXPECT_EQ(watcher.Boxes.size(), 2u);
    EXPECT_FALSE(window->running());
    EXPECT_EQ((CalRegisters{0xE800, 0xE400}.ReadBlock()), asFound);
    Close();
}

// The diagnoses of a run with several failed channels, each a long sentence that wraps: all of
// them shown at once while they fit the pane's lines; more scroll, and no line ever shows cut
// at the pane's bottom edge, wherever it is scrolled to.
TEST(AutoCalResultsViewTest, DiagnosesShowWholeLines)
{
    const struct
    {
        int Failed; // channels with a diagnosis
        bool Scrolls;
    } cases[] = {{3, false}, {16, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Failed);
        autocal::RunResult result;
        for (int channel = 0; channel < c.Failed; ++channel) {
            result.spec.channels.push_back(channel);
            autocal::ChannelResult row;
            row.channel = channel;
            row.verdict = autocal::Verdict::Fail;
            row.diagnosis = "Channel " + std::to_string(channel)
                            + ": the as-left error is beyond the limit of +/-0.70 mV and its uncertainty although the "
                              "trims were found; check the meter's leads and the load on the channel.";
            result.channels.push_back(row);
        }
        AutoCalResultsView view;
        view.resize(700, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.startRun(result.spec.channels, 0, false);
        view.showResult(result);
        QTest::qWait(50);
        WholeLinesPane &pane = *view.Diagnoses;
        ASSERT_TRUE(pane.isVisible());
        EXPECT_EQ(pane.toPlainText().count(QLatin1Char('\n')), c.Failed - 1) << "one line each";
        EXPECT_GT(pane.wrappedLines(), c.Failed) << "each diagnosis wraps";
        QScrollBar &scroll = *pane.verticalScrollBar();
        EXPECT_EQ(scroll.maximum() > 0, c.Scrolls);
        // Every place the pane can be scrolled to: no line straddles the bottom edge, give or
        // take the pixel that a line's height, a fraction of a pixel included, rounds to.
        const int bottom = pane.viewport()->height();
        for (int at = scroll.minimum(); at <= scroll.maximum(); ++at) {
            scroll.setValue(at);
            QTextCursor cursor(pane.document());
            do {
                const QRect line = pane.cursorRect(cursor);
                EXPECT_FALSE(line.top() < bottom - 1 && line.bottom() > bottom)
                    << "line at " << line.top() << " to " << line.bottom() << " cut at " << bottom << ", scrolled to " << at;
            } while (cursor.movePosition(QTextCursor::Down));
        }
        if (!c.Scrolls) {
            QTextCursor end(pane.document());
            end.movePosition(QTextCursor::End);
            EXPECT_LE(pane.cursorRect(end).bottom(), bottom) << "the last line shown";
        }
    }
}

} // namespace
