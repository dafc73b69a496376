/*
 * Paints hard-edged shapes by testing pixels one at a time and writing text through QPainter. The
 * three shape functions share one loop and differ only in corner size: none for a rectangle, the
 * full width and height for an ellipse. A pixel belongs to the ring when one of its four
 * neighbours falls outside the shape.
 */
#include "Canvas.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

namespace {

// Whether the centre of pixel (x, y) lies in the shape with corner radii a and b.
bool covers(const CanvasShape &shape, double a, double b, int x, int y)
{
    if (x < shape.x1 || x >= shape.x2 || y < shape.y1 || y >= shape.y2)
        return false;
    if (a <= 0 || b <= 0)
        return true;
    const double px = x + 0.5;
    const double py = y + 0.5;
    // Clamping gives zero distance along the straight parts, so only corners are curved. For x1 =
    // 0, x2 = 5 and a = 2.5, pixel 0 gives (0.5 - 2.5) / 2.5 = -0.8.
    const double dx = (px - std::clamp(px, shape.x1 + a, shape.x2 - a)) / a;
    const double dy = (py - std::clamp(py, shape.y1 + b, shape.y2 - b)) / b;
    return dx * dx + dy * dy <= 1.0;
}

void drawShape(QImage &picture, const CanvasShape &shape, int cornerWidth, int cornerHeight,
               CanvasColor pen, CanvasColor brush)
{
    const int width = shape.x2 - shape.x1;
    const int height = shape.y2 - shape.y1;
    if (width <= 0 || height <= 0 || (!pen && !brush))
        return;
    // Capping the corner at the shape's size keeps the lower bound of std::clamp from exceeding
    // the upper one.
    const double a = std::min(cornerWidth, width) / 2.0;
    const double b = std::min(cornerHeight, height) / 2.0;
    const int left = std::max(shape.x1, 0);
    const int right = std::min(shape.x2, picture.width());
    const int top = std::max(shape.y1, 0);
    const int bottom = std::min(shape.y2, picture.height());
    for (int y = top; y < bottom; ++y) {
        // The cast needs a picture with 32 bits per pixel.
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = left; x < right; ++x) {
            if (!covers(shape, a, b, x, y))
                continue;
            // Neighbours are tested against the unclipped shape, so a shape cut off by the
            // picture's edge gets no ring along the cut.
            const bool ring = !covers(shape, a, b, x - 1, y) || !covers(shape, a, b, x + 1, y)
                              || !covers(shape, a, b, x, y - 1) || !covers(shape, a, b, x, y + 1);
            const CanvasColor &color = ring && pen ? pen : brush;
            if (color)
                line[x] = *color;
        }
    }
}

}  // namespace

void canvasRectangle(QImage &picture, CanvasShape shape, CanvasColor pen, CanvasColor brush)
{
    drawShape(picture, shape, 0, 0, pen, brush);
}

void canvasRoundRect(QImage &picture, CanvasShape shape, int cornerWidth, int cornerHeight,
                     CanvasColor pen, CanvasColor brush)
{
    drawShape(picture, shape, cornerWidth, cornerHeight, pen, brush);
}

void canvasEllipse(QImage &picture, CanvasShape shape, CanvasColor pen, CanvasColor brush)
{
    drawShape(picture, shape, shape.x2 - shape.x1, shape.y2 - shape.y1, pen, brush);
}

void canvasText(QImage &picture, int x, int y, const QString &text, const QFont &font, QRgb color)
{
    if (picture.isNull())
        return;
    QFont plain = font;
    plain.setStyleStrategy(QFont::NoAntialias);
    QPainter painter(&picture);
    painter.setFont(plain);
    painter.setPen(QColor::fromRgb(color));
    // drawText expects the baseline, hence the added ascent.
    painter.drawText(x, y + painter.fontMetrics().ascent(), text);
}
