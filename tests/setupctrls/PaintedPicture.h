#pragma once
// Paints a setup control as the screen would and returns its picture, one pixel per pixel.
#include <QImage>
#include <QWidget>

inline QImage paintedPicture(QWidget &control)
{
    return control.grab().toImage().convertToFormat(QImage::Format_RGB32);
}
