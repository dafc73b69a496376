/*
 * Gives a clean drawing the flaws of a photograph. finishAsPhotograph softens a 32-bit copy first,
 * then goes through it pixel by pixel, multiplying by the light and adding glare and noise to the
 * blurred values, so the grain itself stays sharp. lighting scales with the picture's size, while
 * glare sits at fixed pixel positions.
 */
#include "PhotoFinish.h"

#include "Rng.h"

#include <algorithm>
#include <cmath>

namespace {

// The factor peaks at 1.08 and stays above 0.84; the bottom right corner gets about 0.90.
double lighting(double x, double y, double width, double height)
{
    // A soft box above the upper middle, falling off towards the corners.
    const double dx = (x - width * 0.42) / (width * 0.7), dy = (y - height * 0.25) / (height * 0.9);
    return 0.84 + 0.24 * std::exp(-(dx * dx + dy * dy));
}

double glare(double x, double y)
{
    // The reflection of the light in the glossy solder mask: a wide, faint streak.
    const double dx = (x - 400) / 120, dy = (y - 36) / 30;
    return 22 * std::exp(-(dx * dx + dy * dy));
}

QImage soften(const QImage &image)
{
    // Half of a 3x3 binomial blur mixed in: just enough to take the edge off the drawing.
    QImage out = image.copy();
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        QRgb *target = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0};
            for (int j = -1; j <= 1; ++j) {
                // Reads the untouched source, since blurred rows would otherwise feed into the
                // next ones; clamping repeats the edge pixels.
                const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(std::clamp(y + j, 0, h - 1)));
                for (int i = -1; i <= 1; ++i) {
                    // Weights are 4 in the centre, 2 beside it and 1 at the corners, 16 in all. A
                    // lone 255 on black ends as (255 + 1020 / 16) / 2 = 159.
                    const int weight = (i == 0 ? 2 : 1) * (j == 0 ? 2 : 1);
                    const QRgb c = row[std::clamp(x + i, 0, w - 1)];
                    sum[0] += qRed(c) * weight;
                    sum[1] += qGreen(c) * weight;
                    sum[2] += qBlue(c) * weight;
                }
            }
            const QRgb c = reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
            target[x] = qRgb((qRed(c) + sum[0] / 16) / 2, (qGreen(c) + sum[1] / 16) / 2, (qBlue(c) + sum[2] / 16) / 2);
        }
    }
    return out;
}

} // namespace

QImage finishAsPhotograph(const QImage &drawing)
{
    QImage photo = soften(drawing.convertToFormat(QImage::Format_RGB32));
    Rng noise(0xC0FFEE);
    for (int y = 0; y < photo.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const double light = lighting(x, y, photo.width(), photo.height());
            const double shine = glare(x, y);
            // Shared by the three channels, so it varies brightness; the smaller draw inside
            // channel adds slight colour noise.
            const double grain = noise.gauss() * 2.2;
            auto channel = [&](int value) {
                return std::clamp(int(std::lround(value * light + shine + grain + noise.gauss() * 1.0)), 0, 255);
            };
            line[x] = qRgb(channel(qRed(line[x])), channel(qGreen(line[x])), channel(qBlue(line[x])));
        }
    }
    return photo;
}
