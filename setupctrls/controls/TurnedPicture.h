#pragma once
// The turning of a painted setup control's picture, shared by the DIP switch and the jumper.
// The picture is composed upright in WorkBitmap (Height wide and Width high when the control is
// turned sideways), turned pixel by pixel into OutputBitmap and copied to the control in one
// block. A change of orientation between the upright pair (otUp, otDown) and the sideways pair
// (otLeft, otRight) exchanges the control's Width and Height at the next paint, but only once the
// control has been painted: a size stored with the orientation already matches it.
#include "SetupTypes.h"

#include <QImage>
#include <QPoint>
#include <QSize>

class QWidget;

bool isSideways(TOrientationType orientation);

// The size of the upright picture of a control of the given size.
QSize uprightSize(TOrientationType orientation, const QSize &controlSize);

// Where pixel (x, y) of a W x H upright picture lands in the turned picture.
QPoint turnedPixel(TOrientationType orientation, const QPoint &upright, const QSize &work);

// Turns `work` into `output`, which is resized only when its size has to change.
void turnPicture(const QImage &work, TOrientationType orientation, QImage &output);

class TTurnedPicture {
public:
    TOrientationType Orientation() const { return FOrientation; }
    // Stores a new orientation; false when it is the current one, so nothing is to be repainted.
    bool setOrientation(TOrientationType orientation);

    // Sizes WorkBitmap for a control of this size and orientation, to be composed upright.
    QImage &beginPaint(const QSize &controlSize);
    // Turns WorkBitmap into OutputBitmap, exchanges the control's Width and Height when a change
    // of orientation asks for it and copies OutputBitmap onto the control at (0, 0).
    void endPaint(QWidget *control);

    const QImage &WorkBitmap() const { return FWorkBitmap; }
    const QImage &OutputBitmap() const { return FOutputBitmap; }
    bool SizeSwapPending() const { return FSizeSwapPending; }
    bool PaintedOnce() const { return FPaintedOnce; }

private:
    TOrientationType FOrientation = otUp;
    QImage FWorkBitmap;
    QImage FOutputBitmap;
    bool FSizeSwapPending = false;
    bool FPaintedOnce = false;
};
