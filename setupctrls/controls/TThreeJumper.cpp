/*
 * Keeps the state and colours of the jumper and paints them. Each setter that changes something
 * asks for a repaint; the paint event then composes an upright picture from the current fields,
 * and Picture turns it and copies it to the control. A click advances the state through the same
 * setter that outside callers use.
 */
#include "TThreeJumper.h"

#include "Canvas.h"
#include "JumperGeometry.h"
#include "TRadioPanel.h"

#include <typeinfo>

TThreeJumper::TThreeJumper(QWidget *parent) : TSetupControl(parent)
{
    resize(43, 18);
}

void TThreeJumper::setJumperState(TJumperState state)
{
    if (state == FJumperState || (state == jsOpen && !FAllowOpen))
        return;
    FJumperState = state;
    requestRepaint();
}

void TThreeJumper::setBaseColor(TColor color)
{
    changeProperty(FBaseColor, color);
}

void TThreeJumper::setPinColor(TColor color)
{
    changeProperty(FPinColor, color);
}

void TThreeJumper::setJumperColor(TColor color)
{
    changeProperty(FJumperColor, color);
}

void TThreeJumper::setOrientation(TOrientationType orientation)
{
    if (Picture.setOrientation(orientation))
        requestRepaint();
}

void TThreeJumper::setBorderStyle(TBorderStyle style)
{
    changeProperty(FBorderStyle, style);
}

void TThreeJumper::setAllowOpen(bool allow)
{
    if (allow == FAllowOpen)
        return;
    FAllowOpen = allow;
    // Assigned directly, so the forced move to jsLeft shares the single repaint request below.
    if (!allow && FJumperState == jsOpen)
        FJumperState = jsLeft;
    requestRepaint();
}

void TThreeJumper::Click()
{
    // OnClick fires even if the setter leaves the state as it was.
    setJumperState(nextJumperState(FJumperState, FAllowOpen));
    if (FOnClick)
        FOnClick(this);
}

void TThreeJumper::clicked()
{
    Click();
}

TColor TThreeJumper::backgroundColor() const
{
    // Only a radio panel itself lends its colour, not a class built on it.
    const QWidget *parent = parentWidget();
    // The null test has to come first, because typeid of a dereferenced null pointer throws.
    if (parent && typeid(*parent) == typeid(TRadioPanel))
        return static_cast<const TRadioPanel *>(parent)->Color();
    return clBtnFace;
}

void TThreeJumper::paintEvent(QPaintEvent *)
{
    compose(Picture.beginPaint(size()));
    Picture.endPaint(this);
}

void TThreeJumper::compose(QImage &work) const
{
    const int w = work.width();
    const int h = work.height();
    const QRgb background = toQColor(backgroundColor()).rgb();
    const QRgb base = toQColor(FBaseColor).rgb();
    // The work image is reused between paints, so the whole area is filled before anything else is
    // drawn.
    canvasRectangle(work, {0, 0, w, h}, background, background);

    const JumperGeometry g = jumperGeometry(w, h);
    // At the initial 43 x 18 the body box is {1, 1, 42, 17} and both corner values are 9.
    canvasRoundRect(work, {1, 1, w - 1, h - 1}, h / 2, h / 2,
                    FBorderStyle == bsSingle ? CanvasBlack : base, base);
    if (const std::optional<ShuntColumns> shunt = jumperShunt(FJumperState, g, w))
        canvasRectangle(work, {shunt->x1, 0, shunt->x2, h}, CanvasBlack, toQColor(FJumperColor).rgb());

    // The pins lie on top of the shunt.
    const QRgb pin = toQColor(FPinColor).rgb();
    const int d = g.radius;
    const int cy = g.centreRow;
    for (const int cx : {g.leftPin, g.middlePin, g.rightPin})
        canvasEllipse(work, {cx - d, cy - d, cx + d, cy + d}, std::nullopt, pin);
}
