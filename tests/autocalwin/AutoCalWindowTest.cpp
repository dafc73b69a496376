// The automatic calibration window on a simulated card, measured by the simulated meter
// (veldrv-sim dmm), driven through its controls as a person would.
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
#include "SettingsFile.h"

#include "History.h"
#include "LabSettings.h"
#include "LoginName.h"
#include "Record.h"
#include "SimCards.h"
#include "StandardsFile.h"
#include "WholeLinesPane.h"

#include "ModalWatcher.h"
#include "PrivateHomes.h"
#include "SimulatedMeter.h"
#include "UrlRequests.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

SIM_CARDS("48F0@E800:E400");

namespace {

::testing::Environment *const homes = ::testing::AddGlobalTestEnvironment(new PrivateHomes);

constexpr int PlusMinus10V = 5;
constexpr std::chrono::minutes RunDeadline{3}; // a 16-channel run takes seconds; generous for loaded machines

class AutoCalWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunSim({"reset", "E800"});
        factory = CalRegisters{0xE800, 0xE400}.ReadBlock();
        RunSim({"detune", "E800", "--seed", "5"});
        ASSERT_NE(meter.port(), 0) << "veldrv-sim dmm did not start";
        frm = std::make_unique<TMainFrm>();
        AutoCalWindow::Services services = DefaultAutoCalServices();
        // Discovery would broadcast beyond this machine; here it finds no meter, as on a
        // network without one.
        services.findMeters = [] { return std::vector<meter::FoundMeter>{}; };
        // What the window hands over for each record, besides the record itself.
        services.keepRecord = [this, keep = services.keepRecord](const autocal::RunResult &result,
                                                                 autocal::RecordInfo info) {
            keptInfo.push_back(info);
            return keep(result, std::move(info));
        };
        entry = new AutoCalEntry(*frm, std::move(services));
        window = entry->AutoWindow;
        entry->AutoButton->click();
        ASSERT_TRUE(window->isVisible());
    }

    void TearDown() override
    {
        window->close();
        frm.reset();
    }

    void Choose(const QString &resource, int range, bool scanner, const std::vector<int> &channels)
    {
        window->MeterBox->setCurrentText(resource);
        window->RangeBox->setCurrentIndex(range);
        window->ScannerCheck->setChecked(scanner);
        for (int channel = 0; channel < ChannelCapacity; ++channel)
            window->ChannelChecks[channel]->setChecked(std::find(channels.begin(), channels.end(), channel) != channels.end());
    }

    bool WaitUntil(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, std::chrono::duration_cast<std::chrono::milliseconds>(RunDeadline).count());
    }

    static CalImage Block() { return CalRegisters{0xE800, 0xE400}.ReadBlock(); }
    static std::vector<autocal::HistoryEntry> Events() { return autocal::listEntries({0x48F0, 0xE800}); }

    // Clicks button and waits for the run it starts to end.
    void RunBy(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(window->running()) << window->StatusLabel->text().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return !window->running(); }));
    }

    QStringList Column(int column) const
    {
        QStringList cells;
        for (int row = 0; row < window->Results->Table->rowCount(); ++row)
            cells << window->Results->Table->item(row, column)->text();
        return cells;
    }

    // Places the probe and types each reading off the simulated meter (reads, else meter) when
    // asked, until the run ends (true) or stopHere says so at a question (true, the question
    // left open). The first reading is answered with nonsense first, which must be asked again.
    bool AnswerAsAPerson(const std::function<bool()> &stopHere, const SimulatedMeter *reads = nullptr)
    {
        int probeAt = -1;
        while (window->running()) {
            if (!WaitUntil([&] { return !window->running() || window->Prompt->AnswerButton->isVisible(); }))
                return false;
            if (!window->running() || stopHere())
                return true;
            if (!window->Prompt->ReadingEdit->isVisible()) {
                const QRegularExpressionMatch match
                    = QRegularExpression(QStringLiteral("channel (\\d+)")).match(window->Prompt->PromptLabel->text());
                EXPECT_TRUE(match.hasMatch()) << window->Prompt->PromptLabel->text().toStdString();
                probeAt = match.captured(1).toInt();
                QTest::mouseClick(window->Prompt->AnswerButton, Qt::LeftButton);
                continue;
            }
            EXPECT_TRUE(window->Prompt->UnitLabel->text().startsWith(QStringLiteral("V   expected ")))
                << window->Prompt->UnitLabel->text().toStdString();
            if (!refusedNonsense) {
                QTest::keyClicks(window->Prompt->ReadingEdit, QStringLiteral("about five"));
                QTest::keyClick(window->Prompt->ReadingEdit, Qt::Key_Return);
                EXPECT_TRUE(window->Prompt->ReadingEdit->isVisible()) << "a reading that is no number is asked again";
                EXPECT_TRUE(window->Prompt->PromptLabel->text().contains(QLatin1Char('\n')));
                refusedNonsense = true;
                window->Prompt->ReadingEdit->clear();
            }
            EXPECT_GE(probeAt, 0) << "asked for a reading before the probe was placed";
            QTest::keyClicks(window->Prompt->ReadingEdit, QString::number((reads ? reads : &meter)->voltage(probeAt), 'f', 6));
            QTest::keyClick(window->Prompt->ReadingEdit, Qt::Key_Return);
            ++typed;
        }
        return true;
    }

    ModalWatcher watcher;
    SimulatedMeter meter;
    CalImage factory{};
    std::unique_ptr<TMainFrm> frm;
    AutoCalEntry *entry = nullptr;
    AutoCalWindow *window = nullptr;
    std::vector<autocal::RecordInfo> keptInfo; // as handed over for each record
    int typed = 0;                // readings typed in
    bool refusedNonsense = false; // a reading that is no number was refused
};

TEST_F(AutoCalWindowTest, CalibratesADetunedCardWithTheSimulatedMeter)
{
    Choose(meter.resource(), PlusMinus10V, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    QTest::mouseClick(window->StartButton, Qt::LeftButton);
    ASSERT_TRUE(window->running());
    EXPECT_FALSE(frm->isEnabled()) << "the calibration window keeps its hands off the card during the run";
    EXPECT_TRUE(window->CancelButton->isEnabled());

    int progressSeen = 0;
    ASSERT_TRUE(WaitUntil([&] {
        if (window->running() && window->Progress->value() > 0 && window->Progress->value() < window->Progress->maximum())
            progressSeen = std::max(progressSeen, window->Progress->value());
        return !window->running();
    }));
    EXPECT_GT(progressSeen, 0) << "progress shown while running";
    EXPECT_EQ(window->VerdictLabel->text(), "PASS") << window->StatusLabel->text().toStdString();
    EXPECT_EQ(window->Progress->text(), "Finished: 100%");

    ASSERT_EQ(window->Results->Table->rowCount(), 16);
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < window->Results->Table->columnCount(); ++column)
            EXPECT_FALSE(window->Results->Table->item(row, column)->text().isEmpty()) << row << "," << column;
        EXPECT_EQ(window->Results->Table->item(row, 7)->text(), "Pass") << row;
    }
    ASSERT_TRUE(window->Results->Chart);
    EXPECT_TRUE(window->Results->Chart->isVisibleTo(window));
    EXPECT_EQ(window->Results->Chart->result().channels.size(), 16u);

    // Back within a trim step of the factory's trims; the other ranges as detuned.
    const CalImage block = Block();
    for (int channel = 0; channel < 16; ++channel) {
        for (int step = 0; step < 2; ++step) {
            const int offset = TrimOffset(step ? cmFullScale : cmMinScale, PlusMinus10V, channel);
            EXPECT_LE(std::abs(block[offset] - factory[offset]), 1) << "channel " << channel << " step " << step;
        }
    }

    const std::vector<autocal::HistoryEntry> history = autocal::listEntries({0x48F0, 0xE800});
    ASSERT_FALSE(history.empty());
    const std::filesystem::path certificate = history.front().folder / "certificate.pdf";
    EXPECT_TRUE(std::filesystem::exists(certificate));
    EXPECT_TRUE(std::filesystem::exists(history.front().folder / "record.json"));

    // Its certificate beside the verdict: the number it carries, and the PDF opened.
    EXPECT_TRUE(window->CertificateLabel->isVisibleTo(window));
    EXPECT_EQ(window->CertificateLabel->text().toStdString(),
              "Certificate " + autocal::readRecord(history.front().folder / "record.json").info.certificateNumber);
    {
        UrlRequests viewer(QStringLiteral("file"));
        QTest::mouseClick(window->CertificateButton, Qt::LeftButton);
        EXPECT_EQ(viewer.Asked, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(certificate.string()))});
    }

    // The calibration window shows what the card now holds.
    EXPECT_TRUE(frm->isEnabled());
    EXPECT_EQ(frm->CalMode, cmChooseRanges);
    EXPECT_EQ(frm->RangeBoxes[3]->currentIndex(), PlusMinus10V);

    // The history lists the run with its record: a pass, but the simulated meter is not
    // registered, so it renews no due date; its certificate is a draft until approved.
    QTest::mouseClick(window->HistoryButton, Qt::LeftButton);
    ASSERT_TRUE(entry->History->isVisible());
    ASSERT_GE(entry->History->Entries->rowCount(), 1);
    const QStringList row{entry->History->Entries->item(0, 1)->text(), entry->History->Entries->item(0, 2)->text(),
                          entry->History->Entries->item(0, 3)->text()};
    EXPECT_EQ(row, (QStringList{"Automatic calibration", "+/-10V", "Pass (not traceable), draft"}));
    EXPECT_TRUE(entry->History->CertificateButton->isEnabled());
    EXPECT_TRUE(entry->History->RestoreLeftButton->isEnabled());
}

// Nothing listens at the meter's address: the run decides nothing, so it is not run, with the
// reason and no test limit, as calib-cli says it; the card and its history are untouched.
TEST_F(AutoCalWindowTest, AMeterThatCannotBeReachedIsNotRun)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close(); // a port just free: nothing listens there
    Choose(QStringLiteral("TCPIP::127.0.0.1::%1::SOCKET").arg(port), PlusMinus10V, true, {0, 1});
    const CalImage before = Block();
    const size_t events = Events().size();
    QTest::mouseClick(window->StartButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !window->running(); }));
    EXPECT_EQ(window->VerdictLabel->text(), "NOT RUN");
    EXPECT_TRUE(window->StatusLabel->text().startsWith("cannot connect to the meter at TCPIP::127.0.0.1::"))
        << window->StatusLabel->text().toStdString();
    EXPECT_FALSE(window->StatusLabel->text().contains("Test limit")) << window->StatusLabel->text().toStdString();
    EXPECT_EQ(Block(), before);
    EXPECT_EQ(Events().size(), events);
}

// The meter (seed 11: SIM000011) registered past its due date: refused before the card or its
// history is touched, with the standard shown in red beside the meter; allowed, the run goes on.
TEST_F(AutoCalWindowTest, AnOverdueReferenceMeterStopsTheRunUnlessAllowed)
{
    const autocal::Standard overdue = autocal::makeStandard(
        {"SIM000011", "CAL-12", "2019-03-01", "2020-03-01", {"VOLT:10=35+5"}});
    autocal::changeStandards([&](std::vector<autocal::Standard> &standards) { standards = {overdue}; });
    const struct Unregister {
        ~Unregister() { autocal::changeStandards([](std::vector<autocal::Standard> &standards) { standards.clear(); }); }
    } unregister;
    EXPECT_EQ(window->StandardLabel->text(), "found by the serial number the meter reports when a run starts");

    Choose(meter.resource(), PlusMinus10V, true, {0, 1});
    const CalImage before = Block();
    const size_t events = autocal::listEntries({0x48F0, 0xE800}).size();
    QTest::mouseClick(window->StartButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !window->running(); }));
    EXPECT_EQ(window->VerdictLabel->text(), "NOT RUN");
    EXPECT_FALSE(window->CertificateButton->isVisibleTo(window)) << "no certificate for a run that never began";
    EXPECT_EQ(window->StatusLabel->text(), "the reference meter SN SIM000011 was due for calibration on 2020-03-01; "
                                           "use another or tick \"Allow an overdue reference meter\"");
    EXPECT_EQ(Block(), before);
    EXPECT_EQ(autocal::listEntries({0x48F0, 0xE800}).size(), events);
    EXPECT_EQ(window->StandardLabel->text(), "SN SIM000011, certificate CAL-12, due 2020-03-01, calibration overdue");
    EXPECT_TRUE(window->StandardLabel->styleSheet().contains("#c00000"));

    window->OverdueCheck->setChecked(true);
    QTest::mouseClick(window->StartButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !window->running(); }));
    EXPECT_EQ(window->VerdictLabel->text(), "PASS") << window->StatusLabel->text().toStdString();
    EXPECT_EQ(autocal::listEntries({0x48F0, 0xE800}).size(), events + 1);
    EXPECT_TRUE(window->CertificateButton->isVisibleTo(window));
    EXPECT_TRUE(window->StandardLabel->text().endsWith("calibration overdue"));
}

TEST_F(AutoCalWindowTest, ManualMeterTakesTypedReadings)
{
    Choose(QStringLiteral("manual"), 0, false, {0, 1});
    QTest::mouseClick(window->StartButton, Qt::LeftButton);
    ASSERT_TRUE(AnswerAsAPerson([] { return false; }));
    EXPECT_GE(typed, 2 * 6) << "as found, search and as left on two channels";
    EXPECT_TRUE(refusedNonsense);
    EXPECT_EQ(window->VerdictLabel->text(), "PASS") << window->StatusLabel->text().toStdString();
    const CalImage block = Block();
    for (int channel = 0; channel < 2; ++channel) {
        for (TCalMode mode : {cmMinScale, cmFullScale}) {
            const int offset = TrimOffset(mode, 0, channel);
            EXPECT_LE(std::abs(block[offset] - factory[offset]), 1) << "channel " << channel;
        }
    }
}

TEST_F(AutoCalWindowTest, CancelOrClosingInTheMiddleLeavesTheBlockAsFound)
{
    const struct
    {
        const char *How;
        std::function<void(AutoCalWindow &)> Stop;
    } cases[] = {
        {"Cancel", [](AutoCalWindow &w) { QTest::mouseClick(w.CancelButton, Qt::LeftButton); }},
        {"closing the window", [](AutoCalWindow &w) { w.close(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.How);
        entry->AutoButton->click();
        const CalImage asFound = Block();
        Choose(QStringLiteral("manual"), 0, false, {0, 1});
        QTest::mouseClick(window->StartButton, Qt::LeftButton);
        // Stopped while the operator is asked for a reading after the new trims were written.
        ASSERT_TRUE(AnswerAsAPerson([&] {
            const QTableWidgetItem *asLeft = window->Results->Table->item(0, 5);
            return asLeft && !asLeft->text().isEmpty();
        }));
        ASSERT_TRUE(window->running());
        ASSERT_NE(Block(), asFound) << "the new trims are on the card before the stop";
        c.Stop(*window);
        ASSERT_TRUE(WaitUntil([&] { return !window->running(); }));
        EXPECT_EQ(Block(), asFound) << "byte for byte as found";
        EXPECT_EQ(window->VerdictLabel->text(), "NOT RUN") << "a stopped run decided nothing";
        EXPECT_TRUE(frm->isEnabled());
        // The bar stays where the run stopped, and says so.
        EXPECT_LT(window->Progress->value(), window->Progress->maximum());
        EXPECT_TRUE(window->Progress->text().startsWith("Cancelled at ")) << window->Progress->text().toStdString();
        for (int row = 0; row < window->Results->Table->rowCount(); ++row)
            EXPECT_NE(window->Results->Table->item(row, 7)->text(), "Pass") << "row " << row << ": the block went back";
    }
}

// Each channel's verdict as soon as it is known, each diagnosis once, and at the end, the block
// having gone back as found, every channel's verdict as found, never a pass on trims undone.
TEST_F(AutoCalWindowTest, VerdictsShowAsTheyAreKnownAndARolledBackRunSaysSo)
{
    const SimulatedMeter faulty({"--fault", "1=stuck"});
    ASSERT_NE(faulty.port(), 0);
    const CalImage asFound = Block();
    Choose(QStringLiteral("manual"), 0, false, {0, 1, 2});
    QTest::mouseClick(window->StartButton, Qt::LeftButton);
    const auto verdict = [&](int row) {
        const QTableWidgetItem *item = window->Results->Table->item(row, 7);
        return item ? item->text() : QString();
    };
    QStringList seenAtProbe1, seenAtProbe2; // the verdicts when the probe goes to channel 1, 2
    ASSERT_TRUE(AnswerAsAPerson(
        [&] {
            const QString prompt = window->Prompt->PromptLabel->text();
            if (!window->Prompt->ReadingEdit->isVisible() && prompt.contains("channel 1,"))
                seenAtProbe1 = {verdict(0), verdict(1), verdict(2)};
            if (!window->Prompt->ReadingEdit->isVisible() && prompt.contains("channel 2,"))
                seenAtProbe2 = {verdict(0), verdict(1), verdict(2)};
            return false;
        },
        &faulty));
    EXPECT_EQ(seenAtProbe1, (QStringList{"Measured", "", ""}));
    EXPECT_EQ(seenAtProbe2, (QStringList{"Measured", "Fail", ""})) << "channel 1's fault shown at once";

    EXPECT_EQ(window->VerdictLabel->text(), "FAIL");
    EXPECT_EQ(Block(), asFound);
    for (const int row : {0, 1, 2})
        EXPECT_TRUE(verdict(row).endsWith(" as found")) << row << ": " << verdict(row).toStdString();
    EXPECT_EQ(verdict(1), "Fail as found");
    const QStringList diagnoses = window->Results->Diagnoses->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(diagnoses.size(), 1) << window->Results->Diagnoses->toPlainText().toStdString();
    EXPECT_TRUE(diagnoses.front().startsWith("Channel 1: the reading does not change")) << diagnoses.front().toStdString();
    // Every channel was gone through: the bar is full.
    EXPECT_EQ(window->Progress->text(), "Finished: 100%");
}

// What starts anew takes the last verdict away with it.
TEST_F(AutoCalWindowTest, WhatStartsAnewClearsTheOldVerdict)
{
    const struct
    {
        const char *What;
        std::function<void()> Do;
        const char *Status; // how the status line starts afterwards
        bool RowsKept;      // the last run's rows still describe the card
    } cases[] = {
        {"Find Meters",
         [&] {
             QTest::mouseClick(window->FindButton, Qt::LeftButton);
             ASSERT_TRUE(WaitUntil([&] { return window->FindButton->isEnabled(); }));
         },
         "No meter answered.", true},
        {"a restore from the history",
         [&] {
             QTest::mouseClick(window->HistoryButton, Qt::LeftButton);
             // The detuned block the first run of this test found.
             entry->History->Entries->selectRow(entry->History->Entries->rowCount() - 1);
             QTest::mouseClick(entry->History->RestoreFoundButton, Qt::LeftButton);
             ASSERT_EQ(watcher.Boxes.size(), 2u) << "the question and what was done";
         },
         "The calibration block was restored", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        watcher.Boxes.clear();
        Choose(meter.resource(), PlusMinus10V, true, {0});
        QTest::mouseClick(window->StartButton, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !window->running(); }));
        ASSERT_EQ(window->VerdictLabel->text(), "PASS") << window->StatusLabel->text().toStdString();
        c.Do();
        EXPECT_EQ(window->VerdictLabel->text(), "");
        EXPECT_TRUE(window->StatusLabel->text().startsWith(c.Status)) << window->StatusLabel->text().toStdString();
        EXPECT_EQ(window->Results->Table->rowCount(), c.RowsKept ? 1 : 0);
        EXPECT_EQ(window->Results->Chart != nullptr, c.RowsKept);
        EXPECT_EQ(window->CertificateButton->isVisibleTo(window), c.RowsKept) << "the certificate goes with the rows";
    }
}

// Verify measures as found and writes nothing; after a run with a failed channel one click
// runs that channel alone again, as a new event of the same kind.
TEST_F(AutoCalWindowTest, VerifyWritesNothingAndReRunTakesOnlyTheFailedChannels)
{
    Choose(meter.resource(), PlusMinus10V, true, {0, 1, 2});
    RunBy(window->StartButton);
    ASSERT_EQ(window->VerdictLabel->text(), "PASS") << window->StatusLabel->text().toStdString();
    EXPECT_FALSE(window->RerunButton->isEnabled()) << "nothing failed";

    // Channel 1 stuck: the calibration rolls back, the verification reports it.
    const SimulatedMeter faulty({"--fault", "1=stuck"});
    ASSERT_NE(faulty.port(), 0);
    const struct
    {
        const char *How;
        QPushButton *Button;
        autocal::EntryKind Kind;
        QStringList Verdicts; // of channels 0, 1, 2
        const char *Rerun;    // channel 1's in the re-run
    } cases[] = {
        // The calibration keeps no new trims: each channel is as it was found.
        {"Start", window->StartButton, autocal::EntryKind::Auto, {"Pass as found", "Fail as found", "Pass as found"},
         "Fail as found"},
        {"Verify", window->VerifyButton, autocal::EntryKind::Verify, {"Pass", "Fail", "Pass"}, "Fail"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.How);
        Choose(faulty.resource(), PlusMinus10V, true, {0, 1, 2});
        const CalImage calibrated = Block();
        const size_t events = Events().size();
        RunBy(c.Button);
        EXPECT_EQ(Block(), calibrated) << "byte for byte as found";
        EXPECT_EQ(window->VerdictLabel->text(), "FAIL");
        EXPECT_TRUE(window->StatusLabel->text().endsWith(" mV (default).")) << window->StatusLabel->text().toStdString();
        EXPECT_EQ(Column(7), c.Verdicts);
        ASSERT_EQ(Events().size(), events + 1);
        EXPECT_EQ(Events().front().kind, c.Kind);
        if (c.Kind == autocal::EntryKind::Verify) {
            EXPECT_EQ(Column(3), (QStringList{"", "", ""})) << "no trim searched";
            EXPECT_EQ(Column(5), (QStringList{"", "", ""})) << "nothing as left";
            EXPECT_FALSE(std::filesystem::exists(Events().front().folder / "as-left.bin"));
        }
        ASSERT_TRUE(window->RerunButton->isEnabled());
        EXPECT_TRUE(window->RerunButton->toolTip().contains("channel 1 again")) << window->RerunButton->toolTip().toStdString();

        // The channel choice is left as it was; the re-run takes the failed channel only.
        RunBy(window->RerunButton);
        EXPECT_EQ(Column(0), QStringList{"1"});
        EXPECT_EQ(Column(7), QStringList{c.Rerun});
        ASSERT_EQ(Events().size(), events + 2) << "a new event";
        EXPECT_EQ(Events().front().kind, c.Kind);
        const autocal::Record record = autocal::readRecord(Events().front().folder / "record.json");
        EXPECT_EQ(record.result.spec.channels, std::vector<int>{1});
        EXPECT_EQ(record.result.spec.range, PlusMinus10V);
        EXPECT_EQ(Block(), calibrated);
        EXPECT_TRUE(window->ChannelChecks[0]->isChecked() && window->ChannelChecks[2]->isChecked());
    }
}

// Points asks for points between the ends: the run judges them, the table shows the worst of
// each channel's with all of them in its tip, and the record keeps them; at 2 points the table
// is as it always was.
TEST_F(AutoCalWindowTest, PointsBetweenTheEndsAreJudgedShownAndKept)
{
    Choose(meter.resource(), PlusMinus10V, true, {0, 1});
    window->Details->PointsBox->setValue(5);
    RunBy(window->StartButton);
    ASSERT_EQ(window->VerdictLabel->text(), "PASS") << window->StatusLabel->text().toStdString();
    ASSERT_EQ(window->Results->Table->columnCount(), 9);
    EXPECT_EQ(window->Results->Table->horizontalHeaderItem(7)->text(), "Worst point\nbetween (mV)");
    EXPECT_EQ(Column(8), (QStringList{"Pass", "Pass"}));
    for (int row = 0; row < 2; ++row) {
        const QTableWidgetItem *between = window->Results->Table->item(row, 7);
        EXPECT_TRUE(between->text().contains(QRegularExpression(QStringLiteral(" at (-5|0|5) V$"))))
            << between->text().toStdString();
        EXPECT_EQ(between->toolTip().count(QLatin1Char('\n')), 2) << between->toolTip().toStdString();
        EXPECT_TRUE(between->toolTip().startsWith(QStringLiteral("-5 V: "))) << between->toolTip().toStdString();
    }
    const autocal::Record record = autocal::readRecord(Events().front().folder / "record.json");
    EXPECT_EQ(record.result.spec.points, 5);
    ASSERT_EQ(record.result.channels.size(), 2u);
    EXPECT_EQ(record.result.channels[1].intermediate.size(), 3u);
    EXPECT_EQ(record.result.channels[1].intermediate[1].result.asLeftVerdict, autocal::Verdict::Pass);

    // Back to the ends only: the table is as it always was.
    window->Details->PointsBox->setValue(2);
    RunBy(window->VerifyButton);
    EXPECT_EQ(window->Results->Table->columnCount(), 8);
    EXPECT_EQ(Column(7), (QStringList{"Pass", "Pass"}));
    EXPECT_EQ(autocal::readRecord(Events().front().folder / "record.json").result.spec.points, 2);
}

// A wrong field is named before anything starts: no run, no event, the card untouched.
TEST_F(AutoCalWindowTest, BadFieldsAreRefusedBeforeTheRunStarts)
{
    const struct
    {
        const char *What;
        std::function<QLineEdit *(RunDetailsPanel &)> Field;
        const char *Typed;
        const char *Message; // how the error box starts
    } cases[] = {
        {"NPLC zero", [](auto &p) { return p.NplcEdit; }, "0", "NPLC is the meter's integration time"},
        {"NPLC too long", [](auto &p) { return p.NplcEdit; }, "150", "NPLC is the meter's integration time"},
        {"NPLC no number", [](auto &p) { return p.NplcEdit; }, "fast", "NPLC is the meter's integration time"},
        {"temperature", [](auto &p) { return p.TemperatureEdit; }, "230", "Type the ambient temperature"},
        {"humidity", [](auto &p) { return p.HumidityEdit; }, "120", "Type the relative humidity"},
        {"operator", [](auto &p) { return p.OperatorEdit; }, "", "The operator's name is blank."},
    };
    Choose(meter.resource(), PlusMinus10V, true, {0});
    const CalImage before = Block();
    const size_t events = Events().size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        for (QLineEdit *edit : {window->Details->NplcEdit, window->Details->TemperatureEdit, window->Details->HumidityEdit})
            edit->clear();
        window->Details->NplcEdit->setText("1");
        window->Details->OperatorEdit->setText("J. Smith");
        c.Field(*window->Details)->setText(c.Typed);
        for (QPushButton *button : {window->StartButton, window->VerifyButton}) {
            watcher.Boxes.clear();
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_FALSE(window->running());
            ASSERT_EQ(watcher.Boxes.size(), 1u);
            EXPECT_TRUE(watcher.Boxes.front().Text.startsWith(c.Message)) << watcher.Boxes.front().Text.toStdString();
        }
    }
    EXPECT_EQ(Events().size(), events);
    EXPECT_EQ(Block(), before);
}

// What is typed reaches the run and its record; operator, NPLC and points are there again next
// time, the ambient readings are not, nor a name to authorise that an earlier version remembered.
TEST_F(AutoCalWindowTest, TheFieldsReachTheRecordAndTheLastOnesAreRemembered)
{
    autocal::privateSettings().setValue(QStringLiteral("autocal/authorisedBy"), QStringLiteral("R. Jones"));
    RunDetailsPanel &details = *window->Details;
    EXPECT_EQ(details.OperatorEdit->text().toStdString(), autocal::loginName()) << "the login name by default";
    EXPECT_EQ(details.NplcEdit->text(), "1");
    EXPECT_EQ(details.PointsBox->value(), 2) << "the ends only by default";

    QTest::mouseClick(details.LaboratoryButton, Qt::LeftButton);
    ASSERT_TRUE(details.Laboratory->isVisible());
    details.Laboratory->NameEdit->setText("Calibration Lab North");
    details.Laboratory->AddressEdit->setPlainText("1 Test Street\nSpringfield");
    QTest::mouseClick(details.Laboratory->OkButton, Qt::LeftButton);
    EXPECT_FALSE(details.Laboratory->isVisible());
    EXPECT_EQ(details.LaboratoryLabel->text(), "Calibration Lab North");
    const autocal::Laboratory laboratory{"Calibration Lab North", "1 Test Street\nSpringfield"};
    EXPECT_EQ(autocal::loadLaboratory(), laboratory) << "saved where calib-cli finds it";

    details.OperatorEdit->setText(" J. Smith ");
    details.NplcEdit->setText("2");
    details.PointsBox->setValue(3);
    details.TemperatureEdit->setText("23,4");
    details.HumidityEdit->setText("45");
    Choose(meter.resource(), PlusMinus10V, true, {0});
    RunBy(window->VerifyButton);
    ASSERT_FALSE(keptInfo.empty());
    const autocal::RecordInfo &info = keptInfo.back();
    EXPECT_EQ(info.operatorName, "J. Smith");
    EXPECT_EQ(info.authorisedBy, "");
    EXPECT_EQ(info.laboratory, laboratory);
    EXPECT_EQ(info.environment, (autocal::Environment{23.4, 45.0}));
    const autocal::Record record = autocal::readRecord(Events().front().folder / "record.json");
    EXPECT_EQ(record.info.operatorName, "J. Smith");
    EXPECT_EQ(record.result.spec.nplc, 2);
    EXPECT_EQ(record.result.spec.points, 3);
    EXPECT_TRUE(record.result.spec.verifyOnly);

    const RunDetailsPanel next;
    EXPECT_EQ(next.OperatorEdit->text(), "J. Smith");
    EXPECT_FALSE(autocal::programSettings().contains(QStringLiteral("autocal/authorisedBy")));
    EXPECT_EQ(next.NplcEdit->text(), "2");
    EXPECT_EQ(next.PointsBox->value(), 3);
    EXPECT_EQ(next.TemperatureEdit->text(), "");
    EXPECT_EQ(next.HumidityEdit->text(), "");
    EXPECT_EQ(next.LaboratoryLabel->text(), "Calibration Lab North");
}

} // namespace
