#include "TImage.h"

#include <QPainter>

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage &TImage::Canvas()
{
    if (m_canvas.size() != size()) {
        // A new size keeps what was drawn where it still fits.
        QImage canvas(size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter(&canvas).drawImage(0, 0, m_canvas);
        m_canvas = canvas;
    }
    return m_canvas;
}

void TImage::paintEvent(QPaintEvent *)
{
    QPainter(this).drawImage(0, 0, Canvas());
}
