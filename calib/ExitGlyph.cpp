/*
 * Paints the exit button's icon at run time, one pixmap for each button state.
 */
#include "ExitGlyph.h"

#include <QPainter>
#include <QPixmap>

QPixmap ProhibitionSign(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2.5);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // Half of the 2.5 pen lies outside the rectangle, so the ring reaches from 0.5 to 15.5 and
    // stays inside the 16 pixels.
    painter.drawEllipse(QRectF(1.75, 1.75, 12.5, 12.5));
    // The bar runs between the ring's inner edges at 45 degrees.
    painter.drawLine(QPointF(4.0, 4.0), QPointF(12.0, 12.0));
    return pixmap;
}

QIcon ExitGlyph()
{
    QIcon icon;
    icon.addPixmap(ProhibitionSign(QColor(224, 0, 0)), QIcon::Normal);
    icon.addPixmap(ProhibitionSign(QColor(160, 160, 160)), QIcon::Disabled);
    return icon;
}
