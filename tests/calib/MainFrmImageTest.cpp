// "Save All..." and "Load All..." through their dialogs.
#include "TSpinEdit.h"

#include "support/MainFrmFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// The folder is new for each test and is deleted with it, so files saved by one test can't be
// found by another.
class ImageButtons : public MainFrmFixture
{
protected:
    QString Path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

// Saving copies the card and not the fields. The 4000 set below would be byte 250 (4000 / 16) if
// it were committed, but the file must still hold the known block's 0 at offset 0.
TEST_F(ImageButtons, SaveWritesTheBlockAsTheCardHoldsIt)
{
    Reach(cmMinScale);
    frm->TrimEdits[0]->setValue(4000);
    // The answer has to be queued before the click, because the dialog opens and closes inside it.
    watcher.QueueFile(Path("saved"));
    frm->SaveButton->click();
    EXPECT_EQ(watcher.DialogTitles, QStringList{frm->SaveEm->windowTitle()});
    QFile file(Path("saved.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the default extension is .bin";
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 256);
    EXPECT_EQ(uint8_t(bytes[0]), 0) << "trim fields are not committed first";
    // 0xDF is the last trim byte, 7 ranges of 32 bytes ending at 0xE0, and the known block holds
    // the offset itself there.
    EXPECT_EQ(uint8_t(bytes[0xDF]), 0xDF);
}

TEST_F(ImageButtons, LoadWritesTheFileAndShowsTheLoadedRanges)
{
    CalImage image = KnownBlock();
    for (int channel = 0; channel < 16; ++channel)
        image[0xF0 + channel] = 6;
    // Channel 0's minimum-scale trim for range 6 lies at 6 * 32 = 192. Its 50 comes back in the
    // field as 50 * 16 = 800, which shows that the field was reloaded for the new range and not
    // for range 0.
    image[6 * 32] = 50;
    // This byte lies between the trims, which end at 0xDF, and the range registers, which start at
    // 0xF0, so the comparison also covers bytes that no control shows.
    image[0xE3] = 0xAB;
    QFile file(Path("load.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(image.data()), 256);
    // Closing flushes the file, which the window opens by itself.
    file.close();

    watcher.QueueFile(Path("load.bin"));
    frm->LoadButton->click();
    EXPECT_EQ(CalRegisters({0xE800, CalBase}).ReadBlock(), image);
    EXPECT_EQ(frm->RangeBoxes[0]->currentIndex(), 6);
    EXPECT_EQ(frm->TrimEdits[0]->Value(), 800);
}

TEST_F(ImageButtons, ShortFileWritesNothing)
{
    QFile file(Path("short.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, '\x07'));
    file.close();
    watcher.QueueFile(Path("short.bin"));
    // Start-up has its own accesses, so the trace starts afresh just before the load.
    SimCards::Instance().Mark();
    frm->LoadButton->click();
    ASSERT_EQ(watcher.Boxes.size(), 1u);
    EXPECT_EQ(watcher.Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(watcher.Boxes[0].Text.toStdString(),
              "The file " + QDir::toNativeSeparators(Path("short.bin")).toStdString()
                  + " is not a calibration image: it holds 100 bytes, a calibration image holds 256.");
    EXPECT_TRUE(Select(SimCards::Instance().Accesses(), "outb", CalBase, 256).empty());
}

// With no file queued the watcher cancels each dialog. The empty trace shows that saving doesn't
// even read the card before a name is chosen.
TEST_F(ImageButtons, CancelledDialogsDoNothing)
{
    SimCards::Instance().Mark();
    frm->SaveButtonClick();
    frm->LoadButtonClick();
    EXPECT_EQ(watcher.DialogTitles.size(), 2);
    EXPECT_TRUE(SimCards::Instance().Accesses().empty());
}

TEST_F(ImageButtons, EveryOpeningStartsWithAnEmptyNameInTheLastFolder)
{
    QTemporaryDir other;
    watcher.QueueFile(Path("first"));
    frm->SaveButton->click();
    ASSERT_TRUE(QFile::exists(Path("first.bin")));
    watcher.QueueFile(Path("first.bin"));
    frm->LoadButton->click();
    frm->SaveButtonClick(); // cancelled
    watcher.QueueFile(QDir(other.path()).filePath(QStringLiteral("second")));
    frm->SaveButton->click();
    frm->LoadButtonClick(); // cancelled

    ASSERT_EQ(watcher.DialogNames.size(), 5) << watcher.DialogTitles.join(QLatin1Char(',')).toStdString() << " / "
                                             << watcher.DialogFolders.join(QLatin1Char(',')).toStdString();
    const QString folder = QDir(m_dir.path()).absolutePath();
    // The first folder is taken as found. The cancelled third opening leaves the folder alone, the
    // fourth starts there before its answer moves on to the other folder, and the fifth starts in
    // that one.
    const QStringList expectedFolders{watcher.DialogFolders[0], folder, folder, folder,
                                      QDir(other.path()).absolutePath()};
    EXPECT_EQ(watcher.DialogFolders, expectedFolders);
    EXPECT_EQ(watcher.DialogNames, QStringList(5, QString())) << "a name left from an earlier opening";
}

TEST_F(ImageButtons, NothingOfADialogStaysOnScreenAfterItCloses)
{
    frm->show();
    // The user types a name: the name-completion list opens under the name box.
    watcher.BeforeAnswer = [](QFileDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name && name->completer());
        name->completer()->popup()->show();
    };
    watcher.QueueFile(Path("typed"));
    frm->SaveButton->click();
    ASSERT_TRUE(QFile::exists(Path("typed.bin")));
    QStringList onScreen;
    // A completion popup is a top-level window of its own, so it could outlive its dialog and
    // would turn up in this list.
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget != frm.get())
            onScreen << QString::fromLatin1(widget->metaObject()->className());
    }
    EXPECT_TRUE(onScreen.isEmpty()) << onScreen.join(QLatin1Char(' ')).toStdString();
}

} // namespace
