#include "CalRegisters.h"
#include "RangeSwitches.h"

#include "CalRegisters.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

const QRgb Red = qRgb(207, 0, 0);
const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Unpainted = qRgb(1, 2, 3);

QImage Drawn(int code)
{
    QImage image(32, 30, QImage::Format_RGB32);
    image.fill(Unpainted);
    DrawRangeSwitches(image, code);
    return image;
}

TEST(RangeSwitchCode, SkipsCodeThree)
{
    const int codes[] = {0, 1, 2, 4, 5, 6, 7};
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(RangeSwitchCode(index), codes[index]) << index;
}

// Knob columns: left 3..8, middle 13..18, right 23..27; up rows 3..13, down rows 14..27.
struct KnobCase
{
    int Code;
    bool LeftUp, MiddleUp, RightUp;
};

class KnobRows : public ::testing::TestWithParam<KnobCase>
{
};

TEST_P(KnobRows, KnobsSitInTheHalfTheirBitSays)
{
    const KnobCase &c = GetParam();
    const QImage image = Drawn(c.Code);
    const struct
    {
        int Left, Right;
        bool Up;
    } knobs[] = {{3, 8, c.LeftUp}, {13, 18, c.MiddleUp}, {23, 27, c.RightUp}};
    for (const auto &knob : knobs) {
        for (const int x : {knob.Left, knob.Right}) {
            // Upper half: rows 3 and 13; lower half: rows 14 and 27.
            for (const int y : {3, 13})
                EXPECT_EQ(image.pixel(x, y), knob.Up ? Red : White) << "code " << c.Code << " at " << x << "," << y;
            for (const int y : {14, 27})
                EXPECT_EQ(image.pixel(x, y), knob.Up ? (y == 27 ? Black : White) : Red)
                    << "code " << c.Code << " at " << x << "," << y;
        }
        // Never past the knob's columns or into the slot's top border.
        EXPECT_EQ(image.pixel(knob.Left - 1, 20), Black);
        EXPECT_EQ(image.pixel(knob.Left, 2), Black);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, KnobRows,
                         ::testing::Values(KnobCase{0, false, false, false}, KnobCase{4, true, false, false},
                                           KnobCase{7, true, true, true}, KnobCase{6, true, true, false}));

TEST(DrawRangeSwitches, RightSlotIsOnePixelNarrower)
{
    const QImage image = Drawn(0);
    // Left slot borders at columns 2 and 9, right slot at 22 and 28.
    EXPECT_EQ(image.pixel(9, 20), Black);
    EXPECT_EQ(image.pixel(28, 20), Black);
    EXPECT_EQ(image.pixel(27, 20), Red);
    EXPECT_EQ(image.pixel(29, 20), White); // inside the body, right of the slot
    EXPECT_EQ(image.pixel(19, 20), Black); // middle slot's right border
    EXPECT_EQ(image.pixel(18, 20), Red);
}

TEST(DrawRangeSwitches, LowerKnobPaintsOverTheSlotsBottomBorderOnlyBetweenItsSides)
{
    const QImage image = Drawn(0);
    EXPECT_EQ(image.pixel(3, 27), Red);
    EXPECT_EQ(image.pixel(8, 27), Red);
    EXPECT_EQ(image.pixel(2, 27), Black);
    EXPECT_EQ(image.pixel(9, 27), Black);
    EXPECT_EQ(image.pixel(5, 28), White); // below the slot, inside the body
    EXPECT_EQ(image.pixel(5, 29), Black); // body's bottom border
}

TEST(DrawRangeSwitches, BodyCoversColumnsUpTo30AndLeavesTheLastColumn)
{
    const QImage image = Drawn(7);
    for (const int y : {0, 15, 29}) {
        EXPECT_EQ(image.pixel(30, y), Black) << y;
        EXPECT_EQ(image.pixel(31, y), Unpainted) << y;
    }
    EXPECT_EQ(image.pixel(0, 0), Black);
    EXPECT_EQ(image.pixel(1, 1), White);
}

TEST(DrawRangeSwitches, RedrawingShowsNothingOfTheOldCode)
{
    QImage image = Drawn(7);
    DrawRangeSwitches(image, 0);
    EXPECT_EQ(image, Drawn(0));
}

TEST(DrawEmptyRangeSwitches, EverySlotEmptyOverAnyEarlierDrawing)
{
    QImage image = Drawn(7);
    DrawEmptyRangeSwitches(image);
    QImage expected = Drawn(0);
    // The bank of a code with its knobs painted white: body and slots exactly as drawn for a code.
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (expected.pixel(x, y) == Red)
                expected.setPixel(x, y, (y == 27) ? Black : White);
        }
    }
    EXPECT_EQ(image, expected);
}

} // namespace
