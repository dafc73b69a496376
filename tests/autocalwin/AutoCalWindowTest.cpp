// The automatic calibration window on a simulated card, measured by the simulated meter
// (veldrv-sim dmm), driven through its controls as a person would.
#include "AutoCalEntry.h"
#include "AutoCalServices.h"
#include "AutoCalWindow.h"
#include "ErrorChartView.h"
#include "HistoryWindow.h"
#include "MainUnit.h"

#include "History.h"
#include "SimCards.h"

#include "ModalWatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

SIM_CARDS("48F0@E800:E400");

namespace {

// The history and the program's settings file in a folder of this test program.
class Homes : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
};
::testing::Environment *const homes = ::testing::AddGlobalTestEnvironment(new Homes);

constexpr int PlusMinus10V = 5;
constexpr std::chrono::minutes RunDeadline{3}; // a 16-channel run takes seconds; generous for loaded machines

void RunSim(const QStringList &arguments)
{
    QProcess sim;
    sim.start(QStringLiteral(VELDRV_SIM), arguments);
    ASSERT_TRUE(sim.waitForFinished(60000)) << arguments.join(' ').toStdString();
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
}

// veldrv-sim dmm on a free port of this machine, measuring the card at E800.
class SimulatedMeter
{
public:
    SimulatedMeter()
    {
        m_process.start(QStringLiteral(VELDRV_SIM), {"dmm", "--listen", "127.0.0.1:0", "--card", "E800", "--seed", "11"});
        // It prints where it listens once clients can connect.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        const QString line = QString::fromUtf8(m_process.readLine());
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(line);
        if (match.hasMatch())
            m_port = match.captured(1).toUShort();
    }
    ~SimulatedMeter()
    {
        m_process.terminate();
        m_process.waitForFinished(30000);
    }

    quint16 port() const { return m_port; }
    QString resource() const { return QStringLiteral("TCPIP::127.0.0.1::%1::SOCKET").arg(m_port); }

    // What the meter reads on a channel's output [V], asked as a person reads a bench meter.
    double voltage(int channel) const
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (!socket.waitForConnected(30000))
            return qQNaN();
        socket.write(QStringLiteral("ROUT:CLOS (@%1)\nMEAS:VOLT:DC? 10\n").arg(101 + channel).toLatin1());
        while (!socket.canReadLine() && socket.waitForReadyRead(30000)) {
        }
        return socket.readLine().trimmed().toDouble();
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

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
        entry = new AutoCalEntry(*frm, DefaultAutoCalServices());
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

    // Places the probe and types each reading off the simulated meter when asked, until the
    // run ends (true) or stopHere says so at a question (true, the question left open).
    // The first reading is answered with nonsense first, which must be asked again.
    bool AnswerAsAPerson(const std::function<bool()> &stopHere)
    {
        int probeAt = -1;
        while (window->running()) {
            if (!WaitUntil([&] { return !window->running() || window->AnswerButton->isVisible(); }))
                return false;
            if (!window->running() || stopHere())
                return true;
            if (!window->ReadingEdit->isVisible()) {
                const QRegularExpressionMatch match
                    = QRegularExpression(QStringLiteral("channel (\\d+)")).match(window->PromptLabel->text());
                EXPECT_TRUE(match.hasMatch()) << window->PromptLabel->text().toStdString();
                probeAt = match.captured(1).toInt();
                QTest::mouseClick(window->AnswerButton, Qt::LeftButton);
                continue;
            }
            EXPECT_TRUE(window->UnitLabel->text().startsWith(QStringLiteral("V   expected ")))
                << window->UnitLabel->text().toStdString();
            if (!refusedNonsense) {
                QTest::keyClicks(window->ReadingEdit, QStringLiteral("about five"));
                QTest::keyClick(window->ReadingEdit, Qt::Key_Return);
                EXPECT_TRUE(window->ReadingEdit->isVisible()) << "a reading that is no number is asked again";
                EXPECT_TRUE(window->PromptLabel->text().contains(QLatin1Char('\n')));
                refusedNonsense = true;
                window->ReadingEdit->clear();
            }
            EXPECT_GE(probeAt, 0) << "asked for a reading before the probe was placed";
            QTest::keyClicks(window->ReadingEdit, QString::number(meter.voltage(probeAt), 'f', 6));
            QTest::keyClick(window->ReadingEdit, Qt::Key_Return);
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

    ASSERT_EQ(window->Table->rowCount(), 16);
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < window->Table->columnCount(); ++column)
            EXPECT_FALSE(window->Table->item(row, column)->text().isEmpty()) << row << "," << column;
        EXPECT_EQ(window->Table->item(row, 7)->text(), "Pass") << row;
    }
    ASSERT_TRUE(window->Chart);
    EXPECT_TRUE(window->Chart->isVisibleTo(window));
    EXPECT_EQ(window->Chart->result().channels.size(), 16u);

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
    EXPECT_TRUE(std::filesystem::exists(history.front().folder / "certificate.pdf"));
    EXPECT_TRUE(std::filesystem::exists(history.front().folder / "record.json"));

    // The calibration window shows what the card now holds.
    EXPECT_TRUE(frm->isEnabled());
    EXPECT_EQ(frm->CalMode, cmChooseRanges);
    EXPECT_EQ(frm->RangeBoxes[3]->currentIndex(), PlusMinus10V);

    // The history lists the run with its record.
    QTest::mouseClick(window->HistoryButton, Qt::LeftButton);
    ASSERT_TRUE(entry->History->isVisible());
    ASSERT_GE(entry->History->Entries->rowCount(), 1);
    const QStringList row{entry->History->Entries->item(0, 1)->text(), entry->History->Entries->item(0, 2)->text(),
                          entry->History->Entries->item(0, 3)->text()};
    EXPECT_EQ(row, (QStringList{"Automatic calibration", "+/-10V", "Pass"}));
    EXPECT_TRUE(entry->History->CertificateButton->isEnabled());
    EXPECT_TRUE(entry->History->RestoreLeftButton->isEnabled());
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
            const QTableWidgetItem *asLeft = window->Table->item(0, 5);
            return asLeft && !asLeft->text().isEmpty();
        }));
        ASSERT_TRUE(window->running());
        ASSERT_NE(Block(), asFound) << "the new trims are on the card before the stop";
        c.Stop(*window);
        ASSERT_TRUE(WaitUntil([&] { return !window->running(); }));
        EXPECT_EQ(Block(), asFound) << "byte for byte as found";
        EXPECT_EQ(window->VerdictLabel->text(), "FAIL");
        EXPECT_TRUE(frm->isEnabled());
    }
}

} // namespace
