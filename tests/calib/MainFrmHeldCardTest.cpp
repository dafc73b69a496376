// The calibration window beside another program that holds the card, as calib-cli auto does for
// the length of its run: every write of the window is refused in one error box naming the
// holder, writes nothing, leaves the window showing what the card holds, and goes through once
// the holder has let go.
#include "CardLock.h"
#include "TSpinEdit.h"

#include "support/MainFrmFixture.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <functional>
#include <optional>

namespace {

constexpr uint16_t CardBase = 0xE800;
constexpr int RangeRegisters = 0xF0;

std::vector<PortAccess> CardWrites()
{
    std::vector<PortAccess> writes = Select(SimCards::Instance().Accesses(), "outb", CalBase, CalBlockSize);
    for (const PortAccess &output : Select(SimCards::Instance().Accesses(), "outw", CardBase, 0x100))
        writes.push_back(output);
    return writes;
}

// A calibration image file holding image, in folder.
QString ImageFile(const QTemporaryDir &folder, const CalImage &image)
{
    QFile file(folder.filePath(QStringLiteral("image.bin")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(image.data()), CalBlockSize);
    return file.fileName();
}

class HeldCard;

// One way the window writes the card.
struct WindowWrite
{
    const char *Name;
    std::function<void(HeldCard &)> Prepare; // before the other program takes the card
    std::function<void(HeldCard &)> Write;
    // After a refusal: the window shows nothing the card does not hold.
    std::function<void(HeldCard &)> ExpectUnchanged;
    // After the same write went through.
    std::function<void(HeldCard &)> ExpectWritten;
    bool HoldsAfterwards; // a trim step keeps the card until Done
};

void PrintTo(const WindowWrite &write, std::ostream *out)
{
    *out << write.Name;
}

class HeldCard : public MainFrmFixture, public ::testing::WithParamInterface<WindowWrite>
{
public:
    using MainFrmFixture::frm;
    using MainFrmFixture::KnownBlock;
    using MainFrmFixture::Reach;
    using MainFrmFixture::watcher;

    void TakeCardAway() { Holder.emplace(CardBase, "calib-cli auto"); }

    // The known block with every channel in 4-20mA.
    QString OtherImageFile()
    {
        CalImage image = KnownBlock();
        for (int channel = 0; channel < 16; ++channel)
            image[RangeRegisters + channel] = 6;
        return ImageFile(m_dir, image);
    }

    std::optional<cardmodel::CardLock> Holder;

private:
    QTemporaryDir m_dir;
};

void ExpectRangesShown(HeldCard &test, int range)
{
    for (int channel = 0; channel < 16; ++channel) {
        EXPECT_EQ(test.frm->RangeBoxes[channel]->currentIndex(), range) << channel;
        EXPECT_FALSE(test.frm->SetButtons[channel]->isHidden()) << channel;
        EXPECT_TRUE(test.frm->RangeLabels[channel]->isHidden()) << channel;
    }
}

const WindowWrite WindowWrites[] = {
    {"Set", nullptr,
     [](HeldCard &test) {
         test.frm->RangeBoxes[3]->setCurrentIndex(4);
         test.frm->SetButtons[3]->click();
     },
     [](HeldCard &test) { ExpectRangesShown(test, 0); },
     [](HeldCard &test) {
         EXPECT_EQ(CalRegisters({CardBase, CalBase}).ReadRange(3), 4);
         EXPECT_TRUE(test.frm->SetButtons[3]->isHidden());
     },
     false},
    {"SetAllRanges", nullptr,
     [](HeldCard &test) {
         test.frm->RangesBox->setCurrentIndex(5);
         test.frm->RangesButton->click();
     },
     [](HeldCard &test) {
         ExpectRangesShown(test, 0);
         EXPECT_EQ(test.frm->CalMode, cmChooseRanges);
     },
     [](HeldCard &test) {
         for (int channel = 0; channel < 16; ++channel)
             EXPECT_EQ(CalRegisters({CardBase, CalBase}).ReadRange(channel), 5) << channel;
         EXPECT_EQ(test.frm->CalMode, cmRangesSet);
     },
     false},
    {"LoadAll", nullptr,
     [](HeldCard &test) {
         test.watcher.QueueFile(test.OtherImageFile());
         test.frm->LoadButton->click();
     },
     [](HeldCard &test) {
         EXPECT_EQ(CalRegisters({CardBase, CalBase}).ReadBlock(), HeldCard::KnownBlock());
         ExpectRangesShown(test, 0);
     },
     [](HeldCard &test) {
         EXPECT_EQ(CalRegisters({CardBase, CalBase}).ReadRange(15), 6);
         EXPECT_EQ(test.frm->RangeBoxes[15]->currentIndex(), 6);
     },
     false},
    {"MinScale", [](HeldCard &test) { test.Reach(cmRangesSet); },
     [](HeldCard &test) { test.frm->ZeroButton->click(); },
     [](HeldCard &test) {
         EXPECT_EQ(test.frm->CalMode, cmRangesSet);
         EXPECT_FALSE(test.frm->timer->isActive()) << "outputs driven on a card another program holds";
     },
     [](HeldCard &test) {
         EXPECT_EQ(test.frm->CalMode, cmMinScale);
         EXPECT_TRUE(test.frm->timer->isActive());
     },
     true},
};

TEST_P(HeldCard, RefusedNamingTheHolderThenWrittenOnceItLetsGo)
{
    const WindowWrite &write = GetParam();
    if (write.Prepare)
        write.Prepare(*this);
    TakeCardAway();
    SimCards::Instance().Mark();

    write.Write(*this);
    ASSERT_EQ(watcher.Boxes.size(), 1u) << "one refusal, however many channels";
    EXPECT_EQ(watcher.Boxes[0].Icon, QMessageBox::Critical);
    const QString named = QStringLiteral("the card at E800 is in use by calib-cli auto (process %1, user ").arg(getpid());
    EXPECT_TRUE(watcher.Boxes[0].Text.startsWith(named)) << watcher.Boxes[0].Text.toStdString();
    EXPECT_TRUE(CardWrites().empty()) << "written though refused";
    write.ExpectUnchanged(*this);

    Holder.reset();
    write.Write(*this);
    EXPECT_EQ(watcher.Boxes.size(), 1u);
    write.ExpectWritten(*this);
    // A write lets the card go at once; only a trim step keeps it.
    bool cardFree = true;
    try {
        TakeCardAway();
    } catch (const cardmodel::CardBusy &) {
        cardFree = false;
    }
    EXPECT_EQ(cardFree, !write.HoldsAfterwards);
}

INSTANTIATE_TEST_SUITE_P(WindowWrites, HeldCard, ::testing::ValuesIn(WindowWrites),
                         [](const ::testing::TestParamInfo<WindowWrite> &info) { return info.param.Name; });

using OwnLock = MainFrmFixture;

// The window's own lock never refuses the window: a trim step's writes go under it.
TEST_F(OwnLock, LoadAllDuringATrimStepWritesUnderTheStepsLock)
{
    Reach(cmMinScale);
    QTemporaryDir dir;
    CalImage image = KnownBlock();
    image[TrimOffset(cmMinScale, 0, 2)] = 9;
    watcher.QueueFile(ImageFile(dir, image));
    frm->LoadButton->click();
    EXPECT_TRUE(watcher.Boxes.empty()) << watcher.Boxes[0].Text.toStdString();
    EXPECT_EQ(CalRegisters({CardBase, CalBase}).ReadBlock(), image);
    EXPECT_EQ(frm->TrimEdits[2]->Value(), 9 * TrimIncrement);
    EXPECT_THROW(cardmodel::CardLock(CardBase, "calib-cli auto"), cardmodel::CardBusy) << "the step still holds the card";
}

} // namespace
