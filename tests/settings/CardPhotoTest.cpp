// The card photograph the setup guide shows: its encoding, and the parts under the circles.
#include "JpegDecoder.h"

#include <QFile>
#include <QRect>

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

namespace {

// Checks the photograph in the program's resources twice: its header with libjpeg, and its pixels
// after decodeJpeg(). An unreadable resource gives empty bytes, which the tests turn into a
// failure. The parts are recognised by counting pixels of their colour in fixed rectangles, so the
// numbers hold for this picture at this size only.
QByteArray photoBytes()
{
    QFile file(QStringLiteral(":/card.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CardPhoto, IsAProgressiveColourJpegOfTheBoardImageSize)
{
    const QByteArray bytes = photoBytes();
    ASSERT_FALSE(bytes.isEmpty());
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before the decompressor is created, which reports through
    // it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(info.image_width, 600u);
    EXPECT_EQ(info.image_height, 274u);
    EXPECT_EQ(info.num_components, 3);
    EXPECT_EQ(info.jpeg_color_space, JCS_YCbCr);
    EXPECT_TRUE(info.progressive_mode);
    jpeg_destroy_decompress(&info);
}

int countPixels(const QImage &image, const QRect &area, bool (*matches)(QRgb))
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += matches(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// For example, red 40, green 90, blue 180 passes: 180 is above 120 and 130.
bool switchBlue(QRgb c) { return qBlue(c) > qRed(c) + 80 && qBlue(c) > qGreen(c) + 40; }
bool pinGold(QRgb c) { return qRed(c) > 150 && qGreen(c) > 120 && qRed(c) - qBlue(c) > 70; }

TEST(CardPhoto, ShowsTheRangeSwitchesAndTheJumperUnderTheCircles)
{
    const QImage photo = decodeJpeg(photoBytes());
    ASSERT_EQ(photo.size(), QSize(600, 274));
    // The circles of the setup guide's main window, in picture coordinates (the small one overhangs
    // the picture's right edge by a pixel).
    const QRect rangeRight(475, 0, 48, 144), rangeLeft(245, 8, 48, 144);
    // 544 + 57 is 601, one column past the picture, where pixel() has nothing valid to read.
    const QRect logicHigh = QRect(544, 0, 57, 17).intersected(photo.rect());
    // At least an eighth must be blue: more than 864 of 6912 pixels.
    EXPECT_GT(countPixels(photo, rangeRight, switchBlue), 48 * 144 / 8);
    EXPECT_GT(countPixels(photo, rangeLeft, switchBlue), 48 * 144 / 8);
    EXPECT_GT(countPixels(photo, logicHigh, pinGold), 4);
    // Between the two banks there is no switch.
    EXPECT_EQ(countPixels(photo, QRect(300, 0, 40, 144), switchBlue), 0);
}

TEST(DecodeJpeg, GivesANullImageForDataThatIsNoJpeg)
{
    EXPECT_TRUE(decodeJpeg(QByteArrayView()).isNull());
    EXPECT_TRUE(decodeJpeg(QByteArrayView("GIF89a not a jpeg at all")).isNull());
    // Two bytes are just the JPEG start marker: a right beginning with no picture after it.
    const QByteArray header = photoBytes().left(2);
    EXPECT_TRUE(decodeJpeg(header).isNull());
}

} // namespace
