#pragma once
// Drawing into an off-screen picture by the canvas convention of the painted setup controls:
// a shape given by (x1, y1, x2, y2) covers columns x1..x2-1 and rows y1..y2-1, its outermost
// one-pixel ring takes the pen colour and its inside the brush colour. A clear pen leaves no ring
// (the brush then covers the whole shape), a clear brush leaves the inside alone. Nothing is
// anti-aliased; whatever lies outside the picture, or a shape with no width or height, is skipped.
#include <QImage>
#include <QRgb>
#include <optional>

class QFont;
class QString;

// A pen or brush colour; empty for a clear pen or brush.
using CanvasColor = std::optional<QRgb>;

// The outline colour of the painted controls.
constexpr QRgb CanvasBlack = 0xFF000000;

struct CanvasShape {
    int x1, y1, x2, y2;
};

void canvasRectangle(QImage &picture, CanvasShape shape, CanvasColor pen, CanvasColor brush);

// Corners are quarter arcs of an ellipse cornerWidth wide and cornerHeight high.
void canvasRoundRect(QImage &picture, CanvasShape shape, int cornerWidth, int cornerHeight,
                     CanvasColor pen, CanvasColor brush);

void canvasEllipse(QImage &picture, CanvasShape shape, CanvasColor pen, CanvasColor brush);

// Text with the top-left corner of its cell at (x, y), the cell not filled.
void canvasText(QImage &picture, int x, int y, const QString &text, const QFont &font, QRgb color);
