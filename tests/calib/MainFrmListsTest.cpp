// The calibration window's drop-down lists: the wheel leaves them alone, every range-switch
// diagram shows what its list shows, and a card switch brings back range selection.
#include "RangeSwitches.h"
#include "TImage.h"
#include "TSpinEdit.h"

#include "support/MainFrmFixture.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <functional>

namespace {

constexpr int EmptyBank = -1;

// The switch code a diagram shows, read from its knobs; EmptyBank when no slot holds a knob.
int DrawnCode(const QImage &canvas)
{
    const struct
    {
        int X, Bit;
    } knobs[] = {{5, 4}, {15, 2}, {25, 1}};
    int code = 0;
    int knobsFound = 0;
    for (const auto &knob : knobs) {
        const bool up = canvas.pixel(knob.X, 8) == KnobRed;
        const bool down = canvas.pixel(knob.X, 20) == KnobRed;
        if (up == down) // both: a smeared drawing; neither: an empty slot
            continue;
        ++knobsFound;
        if (up)
            code |= knob.Bit;
    }
    if (knobsFound == 0)
        return EmptyBank;
    return knobsFound == 3 ? code : -2;
}

int ExpectedCode(int listIndex)
{
    return listIndex < 0 ? EmptyBank : RangeSwitchCode(listIndex);
}

class Lists : public MainFrmFixture
{
protected:
    // Every diagram of the window shows the range its list shows.
    void ExpectDiagramsFollowTheLists(const char *when)
    {
        for (int channel = 0; channel <= frm->LastChannel; ++channel) {
            EXPECT_EQ(DrawnCode(frm->RangeImages[channel]->Canvas()),
                      ExpectedCode(frm->RangeBoxes[channel]->currentIndex()))
                << when << ": channel " << channel << " list " << frm->RangeBoxes[channel]->currentIndex();
        }
        EXPECT_EQ(DrawnCode(frm->RangesImage->Canvas()), ExpectedCode(frm->RangesBox->currentIndex())) << when;
    }

    // A calibration image whose channels hold the given ranges.
    QString ImageWithRanges(const std::function<int(int)> &rangeOf)
    {
        CalImage image = KnownBlock();
        for (int channel = 0; channel < 16; ++channel)
            image[0xF0 + channel] = static_cast<uint8_t>(rangeOf(channel));
        const QString path = m_dir.filePath(QStringLiteral("ranges.bin"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(image.data()), CalBlockSize);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(Lists, DiagramsShowTheCardsRangesFromStartUp)
{
    frm.reset();
    for (int channel = 0; channel < 16; ++channel)
        CalRegisters{0xE800, CalBase}.WriteRange(channel, channel % 8); // 7: no range
    frm = std::make_unique<TMainFrm>();
    EXPECT_EQ(frm->RangeBoxes[5]->currentIndex(), 5);
    EXPECT_EQ(DrawnCode(frm->RangeImages[5]->Canvas()), 6);
    EXPECT_EQ(frm->RangeBoxes[7]->currentIndex(), -1);
    EXPECT_EQ(DrawnCode(frm->RangeImages[7]->Canvas()), EmptyBank);
    ExpectDiagramsFollowTheLists("start-up");
}

TEST_F(Lists, DiagramsFollowLoadAll)
{
    watcher.QueueFile(ImageWithRanges([](int channel) { return 6 - channel % 7; }));
    frm->LoadButton->click();
    ASSERT_EQ(frm->RangeBoxes[0]->currentIndex(), 6);
    ExpectDiagramsFollowTheLists("Load All...");
}

TEST_F(Lists, DiagramsFollowDone)
{
    Reach(cmMinScale); // every channel at range 0
    // Loaded during the step: the lists keep their selection until range selection returns.
    watcher.QueueFile(ImageWithRanges([](int) { return 5; }));
    frm->LoadButton->click();
    frm->DoneButton->click();
    ASSERT_EQ(frm->RangeBoxes[0]->currentIndex(), 5);
    ExpectDiagramsFollowTheLists("Done");
}

TEST_F(Lists, DiagramsFollowACardSwitch)
{
    for (int channel = 0; channel < 8; ++channel)
        CalRegisters{0xD800, 0xD400}.WriteRange(channel, channel == 3 ? 9 : 6 - channel);
    frm->AddressList->setCurrentIndex(1);
    frm->AddressListChange();
    ASSERT_EQ(frm->RangeBoxes[0]->currentIndex(), 6);
    ASSERT_EQ(frm->RangeBoxes[3]->currentIndex(), -1);
    ExpectDiagramsFollowTheLists("card switch");
}

TEST_F(Lists, LabelsOfRangeSelectionAfterACardSwitchDuringATrimStep)
{
    for (const TCalMode step : {cmMinScale, cmFullScale}) {
        frm->AddressList->setCurrentIndex(0);
        frm->AddressListChange();
        Reach(step);
        ASSERT_FALSE(frm->CalibLabel->isHidden());
        frm->AddressList->setCurrentIndex(1);
        frm->AddressListChange();
        EXPECT_TRUE(frm->CalibLabel->isHidden()) << int(step);
        EXPECT_TRUE(frm->CalibLabel2->isHidden()) << int(step);
        EXPECT_FALSE(frm->RangeLabel->isHidden()) << int(step);
        EXPECT_FALSE(frm->RangeLabel3->isHidden()) << int(step);
    }
}

// One wheel notch over a widget, delivered as the application delivers it (filters and
// propagation to the parent included).
void TurnWheel(QWidget *widget, int delta)
{
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(inside, widget->mapToGlobal(inside), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

struct WheelCase
{
    const char *Name;
    TCalMode Mode;
    std::function<QComboBox *(TMainFrm &)> List;
};

void PrintTo(const WheelCase &c, std::ostream *os)
{
    *os << c.Name;
}

class WheelOverLists : public MainFrmFixture, public ::testing::WithParamInterface<WheelCase>
{
};

TEST_P(WheelOverLists, ChangesNothing)
{
    const WheelCase &c = GetParam();
    Reach(c.Mode);
    for (int channel = 0; channel < 16; ++channel)
        frm->TrimEdits[channel]->setValue(TrimLimitsFor(c.Mode).Min + 16 * channel);
    QComboBox *list = c.List(*frm);
    const int selected = list->currentIndex();
    const uint16_t card = frm->Card.CalBase;
    QImage diagram = frm->RangeImages[0]->Canvas().copy();
    SimCards::Instance().Mark();

    // Each notch on its own: notches back and forth could end where they began.
    for (const int delta : {-120, 120, -120, -120, 120}) {
        TurnWheel(list, delta);
        EXPECT_EQ(list->currentIndex(), selected) << delta;
        EXPECT_EQ(frm->Card.CalBase, card) << delta;
        EXPECT_EQ(frm->CalMode, c.Mode) << delta;
        EXPECT_EQ(frm->RangeImages[0]->Canvas(), diagram) << delta;
    }
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_EQ(frm->TrimEdits[channel]->Value(), TrimLimitsFor(c.Mode).Min + 16 * channel) << channel;
    // Only the output timer of a trim step may touch the card meanwhile.
    for (const PortAccess &access : SimCards::Instance().Accesses())
        EXPECT_EQ(access.Op, "outw") << access.Port;
    EXPECT_FALSE(list->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(
    EveryList, WheelOverLists,
    ::testing::Values(WheelCase{"CardList", cmChooseRanges, [](TMainFrm &f) { return f.AddressList; }},
                      WheelCase{"CardListDuringATrimStep", cmMinScale, [](TMainFrm &f) { return f.AddressList; }},
                      WheelCase{"RangeList", cmChooseRanges, [](TMainFrm &f) { return f.RangeBoxes[0]; }},
                      WheelCase{"LastRangeList", cmChooseRanges, [](TMainFrm &f) { return f.RangeBoxes[15]; }},
                      WheelCase{"AllChannelsRangeList", cmChooseRanges, [](TMainFrm &f) { return f.RangesBox; }},
                      WheelCase{"CopyList", cmMinScale, [](TMainFrm &f) { return f.CopyCombo; }},
                      WheelCase{"CopyListAtFullScale", cmFullScale, [](TMainFrm &f) { return f.CopyCombo; }}),
    [](const ::testing::TestParamInfo<WheelCase> &info) { return std::string(info.param.Name); });

} // namespace
