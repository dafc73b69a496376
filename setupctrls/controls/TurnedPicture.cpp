/*
 * Maps an upright picture into one of four orientations and manages the two images this needs. A
 * paint runs beginPaint, then the caller's drawing into the returned image, then endPaint, which
 * turns and shows the result.
 */
#include "TurnedPicture.h"

#include <QPainter>
#include <QWidget>

bool isSideways(TOrientationType orientation)
{
    return orientation == otLeft || orientation == otRight;
}

QSize uprightSize(TOrientationType orientation, const QSize &controlSize)
{
    return isSideways(orientation) ? controlSize.transposed() : controlSize;
}

// For a 43 x 18 picture, pixel (0, 0) lands at (42, 17) for otDown, (0, 42) for otLeft and (17, 0)
// for otRight.
QPoint turnedPixel(TOrientationType orientation, const QPoint &upright, const QSize &work)
{
    const int x = upright.x();
    const int y = upright.y();
    const int w = work.width();
    const int h = work.height();
    switch (orientation) {
    case otDown:
        return {w - 1 - x, h - 1 - y};
    case otLeft:
        return {y, w - 1 - x};
    case otRight:
        return {h - 1 - y, x};
    case otUp:
        break;
    }
    return upright;
}

void turnPicture(const QImage &work, TOrientationType orientation, QImage &output)
{
    // Transposing is its own inverse, so the same function gives the turned size: 43 x 18 becomes
    // 18 x 43 when sideways.
    const QSize size = uprightSize(orientation, work.size());
    // The formats must match because the loop copies whole QRgb values, which needs 32-bit pixels.
    if (output.size() != size || output.format() != work.format())
        output = QImage(size, work.format());
    for (int y = 0; y < work.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(work.constScanLine(y));
        for (int x = 0; x < work.width(); ++x) {
            const QPoint to = turnedPixel(orientation, {x, y}, work.size());
            reinterpret_cast<QRgb *>(output.scanLine(to.y()))[to.x()] = line[x];
        }
    }
}

bool TTurnedPicture::setOrientation(TOrientationType orientation)
{
    if (orientation == FOrientation)
        return false;
    if (isSideways(orientation) != isSideways(FOrientation))
        FSizeSwapPending = true;
    FOrientation = orientation;
    return true;
}

QImage &TTurnedPicture::beginPaint(const QSize &controlSize)
{
    const QSize size = uprightSize(FOrientation, controlSize);
    // A new image is uninitialised and a kept one still holds the last picture, so the caller must
    // cover every pixel.
    if (FWorkBitmap.size() != size)
        FWorkBitmap = QImage(size, QImage::Format_RGB32);
    return FWorkBitmap;
}

void TTurnedPicture::endPaint(QWidget *control)
{
    turnPicture(FWorkBitmap, FOrientation, FOutputBitmap);
    if (FSizeSwapPending) {
        FSizeSwapPending = false;
        // Resizing asks for another paint, which draws the picture at the new size.
        if (FPaintedOnce)
            control->resize(control->size().transposed());
    }
    // Qt lets a widget be painted only during its paint event, so endPaint must be called from
    // there.
    QPainter(control).drawImage(0, 0, FOutputBitmap);
    FPaintedOnce = true;
}
