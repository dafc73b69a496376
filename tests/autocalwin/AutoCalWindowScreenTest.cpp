// The automatic calibration window on a laptop's screen, 1366 x 768 under openbox (run through
// tests/support/with-x.sh): it fits, it opens where it was left, a place that no longer fits is
// brought back onto the screen, and closing it during a run asks first.
#include "AutoCalEntry.h"
#include "AutoCalPrompt.h"
#include "AutoCalResultsView.h"
#include "AutoCalServices.h"
#include "AutoCalWindow.h"
#include "ErrorChartView.h"
#include "MainUnit.h"
#include "RunDetailsPanel.h"

#include "ProgramSettings.h"
#include "SimCards.h"

#include "ModalWatcher.h"
#include "PrivateHomes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

SIM_CARDS("48F0@E800:E400");

namespace {

::testing::Environment *const homes = ::testing::AddGlobalTestEnvironment(new PrivateHomes);

const QString PlaceKey = QStringLiteral("autocal/window");
constexpr int WindowWait = 10000; // [ms] for the window manager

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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, WindowWait));
        // Framed once the manager reports the frame; placed again with it when needed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() != window->geometry(); }, WindowWait));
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

TEST_F(AutoCalWindowScreenTest, FitsTheScreenAndOpensWhereItWasLeft)
{
    ProgramSettings().remove(PlaceKey);
    Open();
    ASSERT_EQ(Screen(), QRect(0, 0, 1366, 768));
    EXPECT_TRUE(Screen().contains(window->frameGeometry())) << "frame at " << window->frameGeometry().x() << ","
                                                            << window->frameGeometry().y() << " size "
                                                            << window->frameGeometry().width() << "x"
                                                            << window->frameGeometry().height();
    // The run's details beside the meter and range, on the screen.
    const QRect details(window->Details->mapToGlobal(QPoint(0, 0)), window->Details->size());
    EXPECT_TRUE(Screen().contains(details));
    // With a run's results, and a line of the records store's under the verdict, the table and
    // the whole chart are on the screen.
    window->showStoreNotice(QStringLiteral("3 events kept in /home/a-long-user-name/.local/share/kordel-cards/history "
                                           "uploaded to the records store postgresql://calibration@records.lab.example/records"));
    window->Results->startRun(MeasuredRun().spec.channels, 0, false);
    window->Results->showResult(MeasuredRun());
    ASSERT_TRUE(window->Results->Chart);
    QTest::qWait(100);
    for (QWidget *shown : {static_cast<QWidget *>(window->Results->Table), static_cast<QWidget *>(window->Results->Chart)}) {
        const QRect global(shown->mapToGlobal(QPoint(0, 0)), shown->size());
        EXPECT_TRUE(Screen().contains(global)) << shown->objectName().toStdString() << " at " << global.y()
                                               << " height " << global.height();
        EXPECT_GE(shown->height(), 200) << shown->objectName().toStdString();
    }

    EXPECT_GE(window->Results->Table->viewport()->width(), window->Results->Table->horizontalHeader()->length())
        << "every column of the table shown, the verdicts too";
    EXPECT_GE(window->Results->Table->viewport()->height(), window->Results->Table->verticalHeader()->length())
        << "every channel of a 16-channel card shown without scrolling";

    // Moved and resized by the person, it opens there the next time.
    window->setGeometry(QRect(QPoint(150, 90), QSize(1000, 560)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(1000, 560); }, WindowWait));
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
    ProgramSettings().setValue(PlaceKey, QRect(1700, 900, 1800, 1000));
    Open();
    EXPECT_TRUE(Screen().contains(window->frameGeometry())) << "frame at " << window->frameGeometry().x() << ","
                                                            << window->frameGeometry().y() << " size "
                                                            << window->frameGeometry().width() << "x"
                                                            << window->frameGeometry().height();
    Close();
}

// The window manager's close (Alt+F4) during a run asks; No keeps the run, Yes cancels it and
// the block goes back as found.
TEST_F(AutoCalWindowScreenTest, ClosingDuringARunAsksFirst)
{
    Open();
    const CalImage asFound = CalRegisters{0xE800, 0xE400}.ReadBlock();
    window->MeterBox->setCurrentText(QStringLiteral("manual"));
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

} // namespace
