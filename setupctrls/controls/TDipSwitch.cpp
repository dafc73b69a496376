/*
 * Keeps a switch bank's text and value in step and paints the bank from the value. The setters for
 * count, text and value all pass through takeText, which fits the text to the bank and derives the
 * bits. Painting composes the whole picture anew, then hands it to Picture for output.
 */
#include "TDipSwitch.h"

#include "Canvas.h"
#include "DesignFonts.h"
#include "DipSwitchRules.h"

namespace {

constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb SlotGrey = 0xFF808080;

}  // namespace

TDipSwitch::TDipSwitch(QWidget *parent) : TSetupControl(parent)
{
    resize(53, 43);
}

void TDipSwitch::setSwitchColor(TColor color)
{
    changeProperty(FSwitchColor, color);
}

void TDipSwitch::setOrientation(TOrientationType orientation)
{
    if (Picture.setOrientation(orientation))
        requestRepaint();
}

void TDipSwitch::setNumSwitches(quint8 count)
{
    if (count == FNumSwitches)
        return;
    FNumSwitches = count;
    FBinaryValueStr = dipFitText(FBinaryValueStr, count);
    // Recomputes the value from the fitted text. Going from 3 switches to 2 turns "110" into "10"
    // and 6 into 2; growing only adds leading zeros, so the value stays and the text must already
    // be stored above.
    takeText(FBinaryValueStr);
    requestRepaint();
}

void TDipSwitch::setBinaryValueStr(const QString &text)
{
    if (takeText(text))
        requestRepaint();
}

void TDipSwitch::setValue(quint32 value)
{
    if (value == FValue)
        return;
    FValue = value;
    FBinaryValueStr = dipTextFromValue(value, FNumSwitches);
    // Drops bits beyond the bank: with 3 switches, 9 spells "001" and the stored value becomes 1.
    takeText(FBinaryValueStr);
    requestRepaint();
}

bool TDipSwitch::takeText(const QString &text)
{
    const std::optional<DipSettings> settings = dipSettingsFromText(text, FNumSwitches);
    // Text spelling the current value changes nothing, which spares the caller a repaint.
    if (!settings || settings->value == FValue)
        return false;
    FValue = settings->value;
    FBinaryValueStr = settings->text;
    return true;
}

void TDipSwitch::paintEvent(QPaintEvent *)
{
    compose(Picture.beginPaint(size()));
    Picture.endPaint(this);
}

void TDipSwitch::compose(QImage &work) const
{
    const int w = work.width();
    const int h = work.height();
    canvasRectangle(work, {0, 0, w, h}, CanvasBlack, CanvasBlack);
    canvasText(work, 0, 0, QStringLiteral("ON"), DesignFont(QStringLiteral("MS Sans Serif"), 8),
               White);

    const std::optional<DipLayout> layout = dipLayout(w, h, FNumSwitches);
    if (!layout)
        return;
    const int s = layout->switchWidth;
    const int top = layout->slotTop;
    const int bottom = layout->bottom;
    const int lever = layout->leverLength;
    // Resolved at each paint, so a system colour follows the current application palette.
    const QRgb switchColor = toQColor(FSwitchColor).rgb();
    for (int i = 0; i < FNumSwitches; ++i)
        canvasRectangle(work, {layout->left(i), top, layout->left(i) + s, bottom}, CanvasBlack, SlotGrey);
    for (int i = 0; i < FNumSwitches; ++i) {
        const int x = layout->left(i);
        // Loop indices start at 0, switch numbers at 1.
        const bool on = FValue >> dipBitOfSwitch(FNumSwitches, i + 1) & 1;
        // In a 53 by 43 picture the lever is 11 long: ON fills rows 13 to 23, OFF rows 29 to 39.
        const CanvasShape shape = on ? CanvasShape{x, top, x + s, top + lever}
                                     : CanvasShape{x, bottom - lever, x + s, bottom};
        canvasRectangle(work, shape, CanvasBlack, switchColor);
    }
}
