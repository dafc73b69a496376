// The history window: the selected card's events and restoring an earlier block.
#include "AutoCalEntry.h"
#include "HistoryWindow.h"
#include "MainUnit.h"

#include "History.h"
#include "HistoryMark.h"

#include "ModalWatcher.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <unistd.h>

namespace {

const cardmodel::CardKey Card{0x48F0, 0xE800};

CalImage Pattern(uint8_t seed)
{
    CalImage block{};
    for (int i = 0; i < CalBlockSize; ++i)
        block[i] = static_cast<uint8_t>(i * 7 + seed);
    for (int channel = 0; channel < 16; ++channel)
        block[0xF0 + channel] = static_cast<uint8_t>((channel + seed) % RangeCount);
    return block;
}

class HistoryWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(autocal::cardHistoryFolder(Card));
        frm = std::make_unique<TMainFrm>();
        entry = new AutoCalEntry(*frm, {});
    }

    ModalWatcher watcher;
    std::unique_ptr<TMainFrm> frm;
    AutoCalEntry *entry = nullptr;
};

TEST_F(HistoryWindowTest, RestoreShowsTheChangesKeepsABackupThenWrites)
{
    const CalImage now = Pattern(2);
    CalImage earlier = now;
    earlier[TrimOffset(cmMinScale, 0, 0)] += 1;
    earlier[TrimOffset(cmFullScale, 5, 7)] -= 2;
    earlier[0xF3] = 4;
    const CalRegisters card{0xE800, 0xE400};
    const auto when = std::chrono::system_clock::now() - std::chrono::hours(1);
    autocal::beginEntry(Card, autocal::EntryKind::Load, earlier, when);
    card.WriteBlock(now);

    entry->ShowHistory();
    HistoryWindow &history = *entry->History;
    ASSERT_EQ(history.Entries->rowCount(), 1);
    EXPECT_EQ(history.Entries->item(0, 1)->text(), "Backup before a load");
    EXPECT_FALSE(history.CertificateButton->isEnabled()) << "a load has no certificate";
    EXPECT_FALSE(history.RestoreLeftButton->isEnabled()) << "nor a block it left";
    ASSERT_TRUE(history.RestoreFoundButton->isEnabled());

    frm->RangesButton->click();
    frm->ZeroButton->click();
    QTest::mouseClick(history.RestoreFoundButton, Qt::LeftButton);
    ASSERT_EQ(watcher.Boxes.size(), 1u);
    EXPECT_TRUE(watcher.Boxes.back().Text.contains("trim step is running")) << "nothing restored under a trim step";
    EXPECT_EQ(autocal::listEntries(Card).size(), 1u);
    frm->DoneButton->click();
    card.WriteBlock(now); // Set All Ranges and Done wrote to the card

    QTest::mouseClick(history.RestoreFoundButton, Qt::LeftButton);
    ASSERT_EQ(watcher.Boxes.size(), 3u) << "the question, then what was done";
    const QString question = watcher.Boxes[1].Text;
    const QString changes = question.section(QStringLiteral("\n\n"), 1, 1);
    EXPECT_EQ(changes.split(QLatin1Char('\n')),
              (QStringList{"What changes (now -> after the restore):", "channel 3, range register: +/-10V -> +/-2.5V",
                           QStringLiteral("channel 0, 0-5V, minimum-scale trim: %1 -> %2")
                               .arg(16 * now[0])
                               .arg(16 * earlier[0]),
                           QStringLiteral("channel 7, +/-10V, full-scale trim: %1 -> %2")
                               .arg(TrimFieldValue(cmFullScale, now[TrimOffset(cmFullScale, 5, 7)]))
                               .arg(TrimFieldValue(cmFullScale, earlier[TrimOffset(cmFullScale, 5, 7)]))}))
        << "what changes, old and new: " << question.toStdString();
    EXPECT_EQ(card.ReadBlock(), earlier) << "confirmed, then written";
    EXPECT_TRUE(watcher.Boxes.back().Text.startsWith("Restored: the card holds the calibration block as found by"))
        << watcher.Boxes.back().Text.toStdString();
    EXPECT_EQ(watcher.Boxes.back().Icon, QMessageBox::Information);

    // The block the card held is kept first, as a restore event.
    const std::vector<autocal::HistoryEntry> events = autocal::listEntries(Card);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.front().kind, autocal::EntryKind::Restore);
    EXPECT_EQ(autocal::readAsFound(events.front()), now);
    EXPECT_EQ(autocal::readAsLeft(events.front()), earlier);
    EXPECT_EQ(history.Entries->rowCount(), 2) << "the list shows the restore";

    // The calibration window shows the restored ranges.
    EXPECT_EQ(frm->CalMode, cmChooseRanges);
    EXPECT_EQ(frm->RangeBoxes[3]->currentIndex(), 4);

    // Nothing to change: said so, nothing written or kept.
    history.Entries->selectRow(1);
    QTest::mouseClick(history.RestoreFoundButton, Qt::LeftButton);
    ASSERT_EQ(watcher.Boxes.size(), 4u);
    EXPECT_TRUE(watcher.Boxes.back().Text.startsWith("The card already holds")) << watcher.Boxes.back().Text.toStdString();
    EXPECT_EQ(autocal::listEntries(Card).size(), 2u);
}

TEST_F(HistoryWindowTest, AnInterruptedRunIsShownAndOfferedForRestoreWhenTheCardIsSelected)
{
    const CalRegisters card{0xE800, 0xE400};
    const CalImage found = Pattern(3), halfWritten = Pattern(5);
    const autocal::HistoryEntry run = autocal::beginEntry(Card, autocal::EntryKind::Auto, found);
    autocal::ProcessIdentity gone = autocal::thisProcess();
    gone.startTicks += 1; // the run's process id, now another process's
    std::ofstream(run.folder / "in-progress", std::ios::trunc) << autocal::markText(gone);
    card.WriteBlock(halfWritten);

    entry->ShowHistory();
    ASSERT_EQ(entry->History->Entries->rowCount(), 1);
    EXPECT_EQ(entry->History->Entries->item(0, 3)->text(), "Interrupted");

    const TMainFrm next; // the next program to open the card
    ASSERT_EQ(watcher.Boxes.size(), 2u);
    EXPECT_EQ(watcher.Boxes[0].Caption, "Interrupted Calibration");
    EXPECT_TRUE(watcher.Boxes[0].Text.startsWith("The automatic calibration of card E800 started "))
        << watcher.Boxes[0].Text.toStdString();
    EXPECT_TRUE(watcher.Boxes[0].Text.contains("calib-cli restore E800 --last"));
    EXPECT_EQ(watcher.Boxes[0].Buttons, 2);
    EXPECT_EQ(card.ReadBlock(), found) << "Restore now";
    EXPECT_TRUE(watcher.Boxes[1].Text.startsWith("The block the run found is back")) << watcher.Boxes[1].Text.toStdString();

    const TMainFrm after; // nothing more to say
    EXPECT_EQ(watcher.Boxes.size(), 2u);
}

TEST_F(HistoryWindowTest, RestoreNowOfAnInterruptedRunIsRefusedWhileAnotherProgramHoldsTheCard)
{
    const CalRegisters card{0xE800, 0xE400};
    const autocal::HistoryEntry run = autocal::beginEntry(Card, autocal::EntryKind::Auto, Pattern(3));
    autocal::ProcessIdentity gone = autocal::thisProcess();
    gone.startTicks += 1;
    std::ofstream(run.folder / "in-progress", std::ios::trunc) << autocal::markText(gone);
    const CalImage halfWritten = Pattern(5);
    card.WriteBlock(halfWritten);
    const cardmodel::CardLock holder(0xE800, "calib-cli restore");

    const TMainFrm next;
    ASSERT_EQ(watcher.Boxes.size(), 2u);
    EXPECT_EQ(watcher.Boxes[0].Caption, "Interrupted Calibration");
    EXPECT_TRUE(watcher.Boxes[1].Text.startsWith(
        QStringLiteral("The block could not be restored: the card at E800 is in use by calib-cli restore (process %1, ")
            .arg(getpid())))
        << watcher.Boxes[1].Text.toStdString();
    EXPECT_EQ(card.ReadBlock(), halfWritten);
    EXPECT_EQ(autocal::listEntries(Card).size(), 1u) << "no restore event kept";
}

// Esc closes the window, as Alt+C does (its Close button), whichever control has the focus.
TEST_F(HistoryWindowTest, EscAndAltCClose)
{
    HistoryWindow &history = *entry->History;
    const struct
    {
        const char *Keys;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
    } cases[] = {{"Esc", Qt::Key_Escape, Qt::NoModifier}, {"Alt+C", Qt::Key_C, Qt::AltModifier}};
    for (const auto &c : cases) {
        for (QWidget *focused : {static_cast<QWidget *>(history.Entries), static_cast<QWidget *>(history.Pages)}) {
            SCOPED_TRACE(c.Keys);
            entry->ShowHistory();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&history));
            focused->setFocus();
            QTest::keyClick(focused, c.Key, c.Modifiers);
            // A mnemonic presses its button visibly: the click follows a moment later.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !history.isVisible(); }, 5000)) << focused->metaObject()->className();
        }
    }
}

} // namespace
