// Decodes JPEG data with libjpeg into an image; the card photograph comes in this form.
#pragma once

#include <QByteArrayView>
#include <QImage>

// A null image when the data is not a JPEG libjpeg can decode.
QImage decodeJpeg(QByteArrayView data);
