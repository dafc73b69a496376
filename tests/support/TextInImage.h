// Whether a text shows whole in a screenshot: the text is rendered in the font and colours
// it is shown with, cut to its ink, and looked for at every position of the screenshot.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstdlib>

// The text in font, colour on background, cut to the pixels that differ from background.
inline QImage RenderedText(const QString &text, const QFont &font, QColor colour, QColor background)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 4, QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(4, 2 + metrics.ascent(), text);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background.rgb())
                ink |= QRect(x, y, 1, 1);
        }
    }
    return image.copy(ink);
}

// Whether shot holds text somewhere, pixel for pixel within a small tolerance for smoothing.
inline bool ShowsWhole(const QImage &shot, const QImage &text)
{
    const QImage haystack = shot.convertToFormat(QImage::Format_RGB32);
    constexpr int Tolerance = 24; // per colour channel
    for (int top = 0; top + text.height() <= haystack.height(); ++top) {
        for (int left = 0; left + text.width() <= haystack.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < text.height(); ++y) {
                for (int x = 0; same && x < text.width(); ++x) {
                    const QRgb a = haystack.pixel(left + x, top + y);
                    const QRgb b = text.pixel(x, y);
                    same = std::abs(qRed(a) - qRed(b)) <= Tolerance && std::abs(qGreen(a) - qGreen(b)) <= Tolerance
                           && std::abs(qBlue(a) - qBlue(b)) <= Tolerance;
                }
            }
            if (same)
                return true;
        }
    }
    return false;
}
