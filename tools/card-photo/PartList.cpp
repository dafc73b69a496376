/*
 * Collects parts as a footprint, a lift and a drawing callback, then paints them in two steps. The
 * shadows of all parts are gathered in one transparent layer, blurred together and laid over the
 * board; the callbacks then draw the parts themselves. Shadows therefore have to be painted first,
 * or they would darken the parts. Parts are drawn in the order they were added, so later ones
 * cover earlier ones.
 */
#include "PartList.h"

#include <algorithm>
#include <vector>

namespace {

// Three box blurs approximate a Gaussian; only the alpha channel matters for a black shadow.
void blurAlpha(QImage &layer, int radius)
{
    const int w = layer.width(), h = layer.height();
    std::vector<int> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * size_t(w) + size_t(x)] = qAlpha(line[x]);
    }
    std::vector<int> buffer(alpha.size());
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w, length = horizontal ? w : h;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> size_t {
                i = std::clamp(i, 0, length - 1);
                return horizontal ? size_t(l) * size_t(w) + size_t(i) : size_t(i) * size_t(w) + size_t(l);
            };
            // The running sum covers 2 * radius + 1 samples, with indexes beyond an end repeating
            // the edge sample. With radius 1, the values 0, 0, 255 become 0, 85, 170.
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += alpha[at(i)];
            for (int i = 0; i < length; ++i) {
                buffer[at(i)] = sum / (2 * radius + 1);
                sum += alpha[at(i + radius + 1)] - alpha[at(i - radius)];
            }
        }
        alpha.swap(buffer);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, alpha[size_t(y) * size_t(w) + size_t(x)]);
    }
}

} // namespace

void PartList::add(const QPainterPath &footprint, double lift, std::function<void(QPainter &)> draw)
{
    parts.push_back({footprint, lift, std::move(draw)});
}

void PartList::add(const QRectF &footprint, double lift, std::function<void(QPainter &)> draw)
{
    QPainterPath path;
    path.addRect(footprint);
    add(path, lift, std::move(draw));
}

void PartList::paintShadows(QImage &board, double scale) const
{
    QImage layer(board.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the blur touches the layer's pixels.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.setPen(Qt::NoPen);
        for (const Part &part : parts) {
            // The light comes from the upper left, so shadows fall to the lower right.
            const double offset = 0.35 + part.lift * 0.45;
            // Higher parts cast a longer, darker shadow: lift 4 gives an offset of 2.15 and an
            // alpha of 168, and the cap of 210 is reached at lift 7.5.
            painter.setBrush(QColor(0, 0, 0, int(std::min(210.0, 120 + part.lift * 12))));
            painter.drawPath(part.footprint.translated(offset * 0.8, offset));
        }
    }
    blurAlpha(layer, int(scale * 1.2));
    QPainter painter(&board);
    painter.drawImage(0, 0, layer);
}

void PartList::paintParts(QPainter &painter) const
{
    for (const Part &part : parts) {
        painter.save();
        part.draw(painter);
        painter.restore();
    }
}
