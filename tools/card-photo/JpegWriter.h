// Writes an image as a progressive JPEG with three colour components (YCbCr) through libjpeg.
#pragma once

#include <QImage>
#include <QString>

// Returns false and fills error when the file cannot be written.
bool writeProgressiveJpeg(const QImage &image, const QString &fileName, int quality, QString *error);
