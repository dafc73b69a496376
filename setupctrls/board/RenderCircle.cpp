/*
 * Maps each pixel to coordinates from -1 to 1 on both axes and lets its squared distance from the
 * centre choose between untouched corner, faint fill and ring. The resulting weight, scaled by
 * strength, mixes the colour into the picture already there.
 */
#include "RenderCircle.h"

#include <cmath>

namespace {

constexpr float FillRadiusSquared = 0.5929f;  // 0.77 squared
constexpr float FillStrength = 0.16f;
constexpr float RingRadius = 0.875f;
constexpr float RingSlope = 8.0f;

int blend(int base, int color, float keep, float take)
{
    return int(std::nearbyint(float(base) * keep + float(color) * take));
}

} // namespace

void RenderCircle(QImage &image, float strength, TColor color, bool whiteCore)
{
    // The loop below reads and writes the scan lines as QRgb values.
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    // TColor keeps red in its lowest byte, so 0x0000FFFF is yellow.
    const int red = int(color & 0xFF);
    const int green = int((color >> 8) & 0xFF);
    const int blue = int((color >> 16) & 0xFF);
    // Dividing by the size less one puts the first and last pixels exactly on -1 and 1; a size of
    // 1 would divide by zero.
    const float sx = 2.0f / float(width - 1);
    const float sy = 2.0f / float(height - 1);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const float v = float(y) * sy - 1.0f;
        for (int x = 0; x < width; ++x) {
            const float u = float(x) * sx - 1.0f;
            const float d = u * u + v * v;
            if (d >= 1.0f)
                continue;
            QRgb base = line[x];
            float a = FillStrength;
            if (d >= FillRadiusSquared) {
                // The weight is 1 at radius 0.875 and falls to 0 at 1.0. At 0.77 it is 1 - 8 *
                // 0.105 = 0.16, which equals FillStrength, so ring and fill meet without an edge.
                a = 1.0f - RingSlope * std::fabs(std::sqrt(d) - RingRadius);
                if (whiteCore) {
                    // Doubling moves the full colour to where the weight was 0.5. Beyond that the
                    // base is white and the colour fades again: a weight of 0.8 becomes 1.6, then
                    // 0.4 of colour over white, and the ring's middle is pure white.
                    a = 2.0f * a;
                    if (a > 1.0f) {
                        base = qRgb(255, 255, 255);
                        a = 2.0f - a;
                    }
                }
            }
            const float take = a * strength;
            const float keep = 1.0f - take;
            line[x] = qRgba(blend(qRed(base), red, keep, take), blend(qGreen(base), green, keep, take),
                            blend(qBlue(base), blue, keep, take), qAlpha(base));
        }
    }
}
