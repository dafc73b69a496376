/*
 * Paints the three range switches as outlined slots with a red knob in the upper or lower half.
 * ShowRangeDiagram passes a control's canvas to DrawRangeDiagram, which turns the range index into
 * a switch code or chooses the empty bank. Both kinds of drawing begin with DrawBank, whose white
 * fill removes the knobs of the previous setting.
 */
#include "RangeSwitches.h"

#include "CalRegisters.h"
#include "TImage.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace {

// Rectangles as left, top, right, bottom with right and bottom exclusive.
struct Box
{
    int Left, Top, Right, Bottom;
};

// Slots and knobs from left to right, with the bit of each switch.
constexpr Box Body{0, 0, 31, 30};
constexpr Box Slots[3]{{2, 2, 10, 28}, {12, 2, 20, 28}, {22, 2, 29, 28}};
struct Knob
{
    int Left, Right, Bit;
};
constexpr Knob Knobs[3]{{3, 9, 4}, {13, 19, 2}, {23, 28, 1}};
constexpr int KnobUpTop = 3, KnobMiddle = 14, KnobDownBottom = 28;

const QColor KnobRed(207, 0, 0);

void Fill(QPainter &painter, const Box &box, const QColor &color)
{
    // Right and bottom are exclusive, so the differences are the width and height: the first slot,
    // 2 to 10, is 8 pixels wide.
    painter.fillRect(QRect(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top), color);
}

// A one-pixel black border filled white inside.
void Outline(QPainter &painter, const Box &box)
{
    Fill(painter, box, Qt::black);
    Fill(painter, {box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1}, Qt::white);
}

void DrawBank(QPainter &painter)
{
    Outline(painter, Body);
    for (const Box &slot : Slots)
        Outline(painter, slot);
}

} // namespace

void DrawEmptyRangeSwitches(QImage &canvas)
{
    QPainter painter(&canvas);
    DrawBank(painter);
}

void DrawRangeSwitches(QImage &canvas, int code)
{
    QPainter painter(&canvas);
    DrawBank(painter);
    // Range index 3 has code 4: the left knob fills rows 3 to 13, the other two start at row 14.
    for (const Knob &knob : Knobs) {
        const bool up = code & knob.Bit;
        Fill(painter,
             {knob.Left, up ? KnobUpTop : KnobMiddle, knob.Right, up ? KnobMiddle : KnobDownBottom},
             KnobRed);
    }
}

void DrawRangeDiagram(QImage &canvas, int index)
{
    if (index >= 0 && index < RangeCount)
        DrawRangeSwitches(canvas, RangeSwitchCode(index));
    else
        DrawEmptyRangeSwitches(canvas);
}

void ShowRangeDiagram(TImage *image, int index)
{
    DrawRangeDiagram(image->Canvas(), index);
    image->update();
}
