#include "TRadioPanel.h"

#include "Anchors.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace {

// Draws `width` rings inside `rect`, top and left edges in `top`, bottom and right in `bottom`,
// and returns the rectangle left inside them.
QRect drawFrame3D(QPainter &painter, QRect rect, const QColor &top, const QColor &bottom, int width)
{
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        painter.fillRect(rect.left(), rect.top(), rect.width(), 1, top);
        painter.fillRect(rect.left(), rect.top(), 1, rect.height(), top);
        painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottom);
        painter.fillRect(rect.right(), rect.top(), 1, rect.height(), bottom);
        rect.adjust(1, 1, -1, -1);
    }
    return rect;
}

QRect drawBevel(QPainter &painter, const QRect &rect, TBevelCut bevel, int width)
{
    if (bevel == bvNone)
        return rect;
    const bool lowered = bevel == bvLowered;
    const QColor light = toQColor(clBtnHighlight);
    const QColor dark = toQColor(clBtnShadow);
    return drawFrame3D(painter, rect, lowered ? dark : light, lowered ? light : dark, width);
}

}  // namespace

TRadioPanel::TRadioPanel(QWidget *parent) : TSetupControl(parent)
{
    resize(194, 100);
    setVisible(false);
    connect(qApp, &QApplication::focusChanged, this, &TRadioPanel::focusChanged);
}

void TRadioPanel::setFinalAnchors(TAnchors anchors)
{
    FFinalAnchors = anchors;
    if (FInPopup)
        setAnchors(anchors);
}

TAnchors TRadioPanel::Anchors() const
{
    return controlAnchors(this);
}

void TRadioPanel::setAnchors(TAnchors anchors)
{
    setControlAnchors(this, anchors);
}

void TRadioPanel::setBevelInner(TBevelCut bevel)
{
    changeProperty(FBevelInner, bevel);
}

void TRadioPanel::setBevelOuter(TBevelCut bevel)
{
    changeProperty(FBevelOuter, bevel);
}

void TRadioPanel::setBevelWidth(int width)
{
    if (width >= 1)
        changeProperty(FBevelWidth, width);
}

void TRadioPanel::setBorderWidth(int width)
{
    if (width >= 0)
        changeProperty(FBorderWidth, width);
}

void TRadioPanel::setBorderStyle(TBorderStyle style)
{
    changeProperty(FBorderStyle, style);
}

void TRadioPanel::setColor(TColor color)
{
    changeProperty(FColor, color);
}

void TRadioPanel::paintEvent(QPaintEvent *)
{
    // In a form designer the panel shows while it is laid out, then gets out of the way.
    if (designMode() && !FDesignHidden) {
        setVisible(false);
        FDesignHidden = true;
    }
    QPainter painter(this);
    const QColor color = toQColor(FColor);
    QRect inside = rect();
    if (FBorderStyle == bsSingle)
        inside = drawFrame3D(painter, inside, Qt::black, Qt::black, 1);
    inside = drawBevel(painter, inside, FBevelOuter, FBevelWidth);
    inside = drawFrame3D(painter, inside, color, color, FBorderWidth);
    inside = drawBevel(painter, inside, FBevelInner, FBevelWidth);
    painter.fillRect(inside, color);
}

bool TRadioPanel::event(QEvent *event)
{
    // Focus is tracked per window; a panel moved into its popup starts with the focus outside.
    if (event->type() == QEvent::ParentChange)
        FocusInside = false;
    return TSetupControl::event(event);
}

bool TRadioPanel::holds(const QWidget *widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

void TRadioPanel::focusChanged(QWidget *, QWidget *now)
{
    // Only moves of the focus within the panel's own window count: a window losing or gaining
    // the activation keeps its focus widget, as it does not leave or enter the panel.
    if (!now || now->window() != window())
        return;
    const bool inside = holds(now);
    if (inside == FocusInside)
        return;
    FocusInside = inside;
    const TNotifyEvent &handler = inside ? FOnEnter : FOnExit;
    if (handler)
        handler(this);
}
