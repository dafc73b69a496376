// The lab's register in the automatic calibration and history windows, against SQLite stores
// of the test's own: the due date (red once overdue) and the asset tag, setting a tag and
// moving it from another card, a store that cannot be reached or is locked (the windows go on
// meanwhile, and a late answer for another card is dropped), the due date after a run, and the
// store's lines for the user in both windows when the engine's thread tells them; the drift
// page of the card shown; a signatory's approval of a certificate.
#include "ApproveDialog.h"
#include "AutoCalEntry.h"
#include "AutoCalServices.h"
#include "AutoCalWindow.h"
#include "CardRegisterLine.h"
#include "DriftChartView.h"
#include "DriftPage.h"
#include "HistoryWindow.h"
#include "MainUnit.h"
#include "SetTagDialog.h"
#include "StoreNotices.h"

#include "Assets.h"
#include "Connection.h"
#include "History.h"
#include "HistoryFolders.h"
#include "LoginName.h"
#include "Mirror.h"
#include "Certificate.h"
#include "Record.h"
#include "SampleRuns.h"
#include "Signatories.h"
#include "SimCards.h"

#include "ModalWatcher.h"
#include "PrivateHomes.h"
#include "SigningCertificate.h"
#include "SimulatedMeter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>

SIM_CARDS("48F0@E800:E400,48E8@D800:D400");

namespace {

using namespace std::chrono;

::testing::Environment *const homes = ::testing::AddGlobalTestEnvironment(new PrivateHomes);

constexpr int Wait = 30000; // [ms] for a store, a run
constexpr int PlusMinus10V = 5;
const char *const Station = "bench-1";
const records::CardInfo E800{{Station, 0x48F0, 0xE800}, "Vantor-16", "", ""};
const records::CardInfo D800{{Station, 0x48E8, 0xD800}, "Vantor-8", "", ""};
const char *const Unreachable = "postgresql://kordel:hush-hush@127.0.0.1:1/records";

// The UTC date daysFromNow.
std::string Date(int daysFromNow)
{
    const std::time_t when = system_clock::to_time_t(system_clock::now() + days(daysFromNow));
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::gmtime(&when));
    return text;
}

bool IsRed(const QLabel *label)
{
    return label->styleSheet().contains(QStringLiteral("#c00000"));
}

// The store's lines for the user go where calib sends them; the copying is for the whole process.
StoreNotices &Notices()
{
    static StoreNotices *const notices = [] {
        auto *made = new StoreNotices;
        records::mirrorHistory([made](const std::string &line) { made->tell(line); });
        return made;
    }();
    return *notices;
}

class RecordsWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UseStore("records.sqlite");
        qputenv("KORDEL_STATION", Station);
        for (const cardmodel::CardKey key : {cardmodel::CardKey{0x48F0, 0xE800}, cardmodel::CardKey{0x48E8, 0xD800}})
            std::filesystem::remove_all(autocal::cardHistoryFolder(key));
        frm = std::make_unique<TMainFrm>();
        AutoCalWindow::Services services = DefaultAutoCalServices();
        services.findMeters = nullptr; // no discovery beyond this machine
        entry = new AutoCalEntry(*frm, std::move(services));
        QObject::connect(&Notices(), &StoreNotices::told, entry->AutoWindow, &AutoCalWindow::showStoreNotice);
        QObject::connect(&Notices(), &StoreNotices::told, entry->History, &HistoryWindow::showStoreNotice);
    }

    void TearDown() override
    {
        if (frm)
            entry->AutoWindow->close();
        frm.reset();
        // No lookup outlives its test, whose store goes with it.
        QThreadPool::globalInstance()->waitForDone();
        qunsetenv("KORDEL_RECORDS");
    }

    // The store the programs use from now on: an SQLite file of the test's, or a URL.
    std::string UseStore(const std::string &name)
    {
        const std::string location = name.find("://") != std::string::npos
                                         ? name
                                         : (m_dir.path() + QLatin1Char('/') + QString::fromStdString(name)).toStdString();
        qputenv("KORDEL_RECORDS", QByteArray::fromStdString(location));
        return location;
    }
    static std::unique_ptr<records::Store> Store() { return records::Store::open(records::configuredLocation()); }

    // A recorded automatic run on card, daysAgo.
    static void RecordRun(const records::CardInfo &card, int daysAgo, bool passed)
    {
        const auto store = Store();
        const autocal::Record record = passed ? sample::passedRun() : sample::failedRun();
        const records::EventRef event =
            store->begin(card, autocal::EntryKind::Auto, CalImage{}, system_clock::now() - days(daysAgo));
        store->settle(event);
        store->keepRecord(event, autocal::recordJson(record.result, record.info), "%PDF");
    }

    void SelectCard(int index)
    {
        frm->AddressList->setCurrentIndex(index);
        frm->AddressListChange();
        emit frm->AddressList->activated(index);
    }

    static bool WaitRead(const CardRegisterLine *line)
    {
        return QTest::qWaitFor([&] { return !line->reading(); }, Wait);
    }

    QTemporaryDir m_dir;
    ModalWatcher watcher;
    std::unique_ptr<TMainFrm> frm;
    AutoCalEntry *entry = nullptr;
};

TEST_F(RecordsWindowsTest, BothWindowsShowTheDueDateInRedOnceOverdue)
{
    const struct
    {
        const char *Name;
        int PassedDaysAgo; // < 0: never calibrated
        int FailedDaysAgo; // < 0: no failure since
        const char *Interval;
        std::string Tag;
        std::string Due;
        bool Red;
    } cases[] = {
        {"within its interval", 30, -1, "90d", "No asset tag, calibration interval 90d",
         "Due: " + Date(60) + " (from the full traceable pass of " + Date(-30) + ")", false},
        {"past its interval", 100, -1, "90d", "No asset tag, calibration interval 90d",
         "Due: " + Date(-10) + " overdue (from the full traceable pass of " + Date(-100) + ")", true},
        {"failed since its last pass", 30, 15, "90d", "No asset tag, calibration interval 90d",
         "Due: now (fail " + Date(-15) + ")", true},
        {"never calibrated", -1, -1, nullptr, "No asset tag, calibration interval 12m", "Due: now (never calibrated)", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        UseStore(std::string(c.Name) + ".sqlite");
        if (c.PassedDaysAgo >= 0) {
            RecordRun(E800, c.PassedDaysAgo, true);
            if (c.FailedDaysAgo >= 0)
                RecordRun(E800, c.FailedDaysAgo, false);
            const auto store = Store();
            records::setInterval(*store, records::findAsset(*store, "E800"), *records::parseInterval(c.Interval));
        }
        entry->AutoButtonClick();
        entry->ShowHistory();
        for (const CardRegisterLine *line : {entry->AutoWindow->Register, entry->History->Register}) {
            ASSERT_TRUE(WaitRead(line));
            EXPECT_EQ(line->TagLabel->text().toStdString(), c.Tag);
            EXPECT_EQ(line->DueLabel->text().toStdString(), c.Due);
            EXPECT_EQ(IsRed(line->DueLabel), c.Red);
        }
        entry->History->close();
        entry->AutoWindow->close();
    }
}

// As calib-cli tag: the tag is checked as typed; one on another card is moved only when the
// user, told which card has it, says so.
TEST_F(RecordsWindowsTest, SetTagChecksAsTypedAndMovesATagOnlyWhenAsked)
{
    records::assignTag(*Store(), D800, "LAB-7", false);
    entry->AutoButtonClick();
    entry->ShowHistory();
    HistoryWindow &history = *entry->History;
    ASSERT_TRUE(WaitRead(history.Register));
    EXPECT_EQ(history.Register->TagLabel->text().toStdString(), "No asset tag, calibration interval 12m");
    EXPECT_EQ(history.Pages->tabText(history.Pages->indexOf(history.EventsPage)).toStdString(), "&Events");
    ASSERT_TRUE(history.SetTagButton->isEnabled());
    history.SetTagButton->click();
    ASSERT_TRUE(history.TagDialog);
    SetTagDialog &dialog = *history.TagDialog;

    const struct
    {
        const char *Typed;
        const char *Problem; // a part of it; nullptr: none
    } typed[] = {
        {"E800", "reads as a card's base"},
        {"LAB 7", "without spaces"},
        {"", nullptr},
        {"LAB-7", nullptr},
    };
    for (const auto &t : typed) {
        SCOPED_TRACE(t.Typed);
        dialog.TagEdit->setText(QString::fromLatin1(t.Typed));
        EXPECT_EQ(dialog.OkButton->isEnabled(), t.Problem == nullptr && *t.Typed != 0);
        if (t.Problem)
            EXPECT_TRUE(dialog.ProblemLabel->text().contains(QLatin1String(t.Problem))) << dialog.ProblemLabel->text().toStdString();
        else
            EXPECT_TRUE(dialog.ProblemLabel->text().isEmpty()) << dialog.ProblemLabel->text().toStdString();
    }

    // Left where it is: said so, the dialog stays for another tag.
    watcher.QueueAnswer(QMessageBox::No);
    dialog.OkButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.Boxes.empty(); }, Wait));
    EXPECT_TRUE(watcher.Boxes.back().Text.startsWith("The asset tag LAB-7 is on the card D800 (device 48E8) on bench-1."))
        << watcher.Boxes.back().Text.toStdString();
    ASSERT_TRUE(history.TagDialog);
    EXPECT_TRUE(dialog.ProblemLabel->text().contains("stays on the card D800")) << dialog.ProblemLabel->text().toStdString();
    EXPECT_EQ(records::findAsset(*Store(), "LAB-7").card.key, D800.key);

    // Moved: the asset and its history are this card's now, and both windows say so.
    watcher.QueueAnswer(QMessageBox::Yes);
    dialog.OkButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history.TagDialog; }, Wait)) << "closed once written";
    EXPECT_EQ(watcher.Boxes.size(), 2u);
    EXPECT_EQ(history.StatusLabel->text().toStdString(), "Moved the asset tag LAB-7 from the card D800 (device 48E8) on bench-1 to the "
                                           "card at E800; its history goes with it.");
    EXPECT_EQ(records::findAsset(*Store(), "LAB-7").card.key, E800.key);
    for (const CardRegisterLine *line : {history.Register, entry->AutoWindow->Register}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return line->TagLabel->text().startsWith("Asset tag: LAB-7"); }, Wait))
            << line->TagLabel->text().toStdString();
    }
}

TEST_F(RecordsWindowsTest, AStoreThatCannotBeReachedIsOneLineWithoutItsPassword)
{
    UseStore(Unreachable);
    entry->ShowHistory();
    HistoryWindow &history = *entry->History;
    ASSERT_TRUE(WaitRead(history.Register));
    const QString line = history.Register->TagLabel->text();
    EXPECT_TRUE(line.startsWith("The records store postgresql://kordel@127.0.0.1:1/records ")) << line.toStdString();
    EXPECT_FALSE(line.contains("hush")) << "never the password";
    EXPECT_FALSE(line.contains('\n'));
    EXPECT_TRUE(IsRed(history.Register->TagLabel));
    EXPECT_FALSE(history.Register->DueLabel->isVisible()) << "no due date to show";

    // Setting a tag says the same, and keeps what was typed for another try.
    history.SetTagButton->click();
    ASSERT_TRUE(history.TagDialog);
    history.TagDialog->TagEdit->setText(QStringLiteral("LAB-9"));
    history.TagDialog->OkButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.TagDialog->TagEdit->isEnabled(); }, Wait));
    EXPECT_EQ(history.TagDialog->ProblemLabel->text().toStdString(), line.toStdString());
    EXPECT_EQ(history.TagDialog->TagEdit->text().toStdString(), "LAB-9");
    history.TagDialog->reject();
}

// An SQLite store another program keeps locked answers only when it lets go (a PostgreSQL server
// that is down, after seconds): the windows go on meanwhile, and what a lookup brings for a
// card no longer selected, or for a window closed or gone, is dropped.
TEST_F(RecordsWindowsTest, ALockedStoreFreezesNothingAndLateAnswersAreDropped)
{
    const std::string locked = UseStore("locked.sqlite");
    records::assignTag(*Store(), E800, "OLD-TAG", false);
    auto holder = Store();
    holder->connection().beginWriting();

    entry->ShowHistory();
    HistoryWindow &history = *entry->History;
    QTest::qWait(500);
    EXPECT_EQ(history.Register->TagLabel->text().toStdString(), "Reading the records store...");
    EXPECT_TRUE(history.Register->reading());
    EXPECT_FALSE(history.SetTagButton->isEnabled()) << "the card's tag is not known yet";

    // Another card, whose store answers at once.
    UseStore("other.sqlite");
    SelectCard(1);
    ASSERT_TRUE(WaitRead(history.Register));
    EXPECT_EQ(history.Register->TagLabel->text().toStdString(), "No asset tag, calibration interval 12m");

    holder->connection().rollback();
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(100);
    EXPECT_EQ(history.Register->TagLabel->text().toStdString(), "No asset tag, calibration interval 12m") << "E800's answer dropped";

    // Closed while reading, then the windows gone.
    qputenv("KORDEL_RECORDS", QByteArray::fromStdString(locked));
    holder->connection().beginWriting();
    SelectCard(0);
    EXPECT_TRUE(history.Register->reading());
    history.close();
    entry->AutoButtonClick();
    EXPECT_TRUE(entry->AutoWindow->Register->reading());
    entry->AutoWindow->close();
    frm.reset();
    holder->connection().rollback();
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(100);
}

// The Drift page charts the runs of the card shown, offers only the ranges it has runs on and
// its channels, says which records it leaves out, and follows the card selected.
TEST_F(RecordsWindowsTest, TheDriftPageChartsTheRunsOfTheCardShown)
{
    RecordRun(E800, 400, true);
    RecordRun(E800, 30, false);
    {
        const auto store = Store();
        const records::EventRef damaged = store->begin(E800, autocal::EntryKind::Verify, CalImage{});
        store->settle(damaged);
        store->keepRecord(damaged, "{ not a record", "%PDF");
    }
    SelectCard(0);
    entry->ShowHistory();
    HistoryWindow &history = *entry->History;
    DriftPage &page = *history.DriftTab;
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.Chart->drift().runs.size() == 2; }, Wait));
    EXPECT_EQ(page.Chart->range(), PlusMinus10V);
    EXPECT_EQ(page.RangeBox->count(), 1);
    EXPECT_EQ(page.RangeBox->currentText(), "+/-10V");
    const records::Drift &drift = page.Chart->drift();
    ASSERT_EQ(page.ChannelBox->count(), int(drift.channels.size()) + 1);
    EXPECT_TRUE(page.ChannelBox->itemText(0).startsWith("All (worst: ")) << page.ChannelBox->itemText(0).toStdString();
    EXPECT_TRUE(page.NoteLabel->text().contains(":3 is left out: ")) << page.NoteLabel->text().toStdString();

    page.ChannelBox->setCurrentIndex(4);
    emit page.ChannelBox->activated(4);
    EXPECT_EQ(page.Chart->shownChannel(), page.ChannelBox->itemData(4).toInt());

    SelectCard(1); // D800: nothing recorded
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history.Register->reading() && page.Chart->drift().runs.empty(); }, Wait));
    EXPECT_EQ(page.RangeBox->count(), 0);
    EXPECT_FALSE(page.NoteLabel->isVisible());
}

// After a run the window reads the due date again: a verification of one channel with an
// unregistered meter passes but leaves it where the last full traceable pass put it, and says
// so; a run whose store cannot be reached tells so from the engine's thread, in both windows.
TEST_F(RecordsWindowsTest, AfterARunTheDueDateIsReadAgainAndTheStoresLinesReachTheWindows)
{
    RunSim({"reset", "E800"});
    const SimulatedMeter meter;
    ASSERT_NE(meter.port(), 0) << "veldrv-sim dmm did not start";
    RecordRun(E800, 400, true);
    AutoCalWindow &window = *entry->AutoWindow;
    entry->AutoButtonClick();
    ASSERT_TRUE(WaitRead(window.Register));
    const QString overdue = QString::fromStdString("Due: " + records::addInterval(Date(-400), {12, 'm'}) +
                                                   " overdue (from the full traceable pass of " + Date(-400) + ")");
    EXPECT_EQ(window.Register->DueLabel->text(), overdue);
    EXPECT_TRUE(IsRed(window.Register->DueLabel));
    const auto verify = [&] {
        window.MeterBox->setCurrentText(meter.resource());
        window.RangeBox->setCurrentIndex(PlusMinus10V);
        window.ScannerCheck->setChecked(true);
        for (int channel = 1; channel < ChannelCapacity; ++channel)
            window.ChannelChecks[channel]->setChecked(false);
        window.VerifyButton->click();
        ASSERT_TRUE(window.running());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, 180000));
        ASSERT_EQ(window.VerdictLabel->text(), "PASS") << window.StatusLabel->text().toStdString();
    };
    verify();
    const QString status = window.StatusLabel->text();
    EXPECT_TRUE(status.contains("The due date is not renewed: this run was partial (channel 0 of the card's 16) and "
                                "not traceable (the reference meter SN ") &&
                status.endsWith(" is not registered)."))
        << status.toStdString();
    ASSERT_TRUE(WaitRead(window.Register));
    EXPECT_EQ(window.Register->DueLabel->text(), overdue);
    EXPECT_TRUE(IsRed(window.Register->DueLabel));
    EXPECT_FALSE(window.NoticeLabel->isVisible()) << "nothing to tell while the store is there";

    entry->ShowHistory();
    entry->History->close();
    UseStore(Unreachable);
    verify();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.NoticeLabel->isVisible(); }, Wait));
    const QString told = window.NoticeLabel->text();
    EXPECT_TRUE(told.startsWith("The records store postgresql://kordel@127.0.0.1:1/records ")) << told.toStdString();
    EXPECT_TRUE(told.contains("; the event is kept in " +
                              QString::fromStdString(autocal::historyRoot().string()) + "/48F0-E800/"))
        << told.toStdString();
    EXPECT_FALSE(told.contains("hush"));
    EXPECT_EQ(entry->History->StatusLabel->text().toStdString(), told.toStdString()) << "the history's status line too";
}

} // namespace

namespace {

// A run's record and draft certificate under another login, as a run leaves them in the
// history, imported into the store.
autocal::HistoryEntry RecordedRunOfAnother(records::Store &store)
{
    autocal::Record record = sample::passedRun();
    const autocal::HistoryEntry run =
        autocal::beginEntry({0x48F0, 0xE800}, autocal::EntryKind::Auto, record.result.asFound);
    autocal::settleEntry(run);
    record.info.certificateNumber = autocal::certificateNumber(run);
    record.info.operatorLogin = "ada";
    const std::string json = autocal::recordJson(record.result, record.info);
    std::ofstream(run.folder / "record.json") << json;
    record.textHash = autocal::recordTextHash(json);
    autocal::writeCertificate(run.folder / "certificate.pdf", record);
    records::importHistory(store);
    return run;
}

} // namespace

// Approve... is offered to the lab's signatories only; a key that is not the signatory's is
// refused in the dialog, which stays; theirs approves and signs the certificate, as pdfsig sees.
TEST_F(RecordsWindowsTest, ASignatoryApprovesACertificateInTheHistoryWindow)
{
    const QDir keys(m_dir.path());
    const auto lena = testsupport::makeSigningCertificate(keys, "lena", "Lena Voss");
    const auto other = testsupport::makeSigningCertificate(keys, "other", "Lena Voss");
    ASSERT_TRUE(lena.made && other.made) << lena.output.toStdString();
    const autocal::HistoryEntry run = RecordedRunOfAnother(*Store());

    entry->AutoButtonClick();
    entry->ShowHistory();
    HistoryWindow &history = *entry->History;
    ASSERT_TRUE(WaitRead(history.Register));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(history.ApproveButton->isVisible()) << "not a signatory";
    EXPECT_TRUE(history.Entries->item(0, 3)->text().endsWith(", draft")) << history.Entries->item(0, 3)->text().toStdString();

    records::addSignatory(*Store(), {autocal::loginName(), "Lena Voss", lena.certificatePem,
                                     "fingerprint", {}, {}});
    history.hide();
    entry->ShowHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.ApproveButton->isVisible(); }, Wait));
    ASSERT_TRUE(history.ApproveButton->isEnabled());
    history.ApproveButton->click();
    ASSERT_TRUE(history.Approval);
    ApproveDialog &dialog = *history.Approval;

    dialog.KeyEdit->setText(other.keyPath);
    dialog.ApproveButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.ApproveButton->isEnabled(); }, Wait));
    EXPECT_TRUE(dialog.ProblemLabel->text().contains("does not belong to the certificate registered"))
        << dialog.ProblemLabel->text().toStdString();
    ASSERT_TRUE(history.Approval) << "stays for another try";

    dialog.KeyEdit->setText(lena.keyPath);
    dialog.ApproveButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history.Approval; }, Wait));
    EXPECT_TRUE(history.StatusLabel->text().contains("approved by Lena Voss on")) << history.StatusLabel->text().toStdString();
    EXPECT_TRUE(history.Entries->item(0, 3)->text().endsWith(", approved")) << history.Entries->item(0, 3)->text().toStdString();
    EXPECT_FALSE(history.ApproveButton->isEnabled());
    const testsupport::CommandOutput pdfsig =
        testsupport::runCommand("pdfsig", {QString::fromStdString((run.folder / "certificate.pdf").string())});
    EXPECT_TRUE(pdfsig.text.contains("Signature is Valid")) << pdfsig.text.toStdString();
    EXPECT_TRUE(std::filesystem::exists(run.folder / "certificate-draft.pdf"));
}
