/*
 * Builds one path per bundle by joining starts and ends of equal index, each pair as its own open
 * line of three segments. Extra points in the longer list are ignored.
 */
#include "Traces.h"

#include <cmath>

namespace {

// Zero counts as positive, so the result is a usable direction even for equal coordinates.
double sign(double value) { return value < 0 ? -1 : 1; }

} // namespace

QPainterPath horizontalBundle(const std::vector<QPointF> &starts, const std::vector<QPointF> &ends, double bendX)
{
    QPainterPath path;
    for (size_t i = 0; i < starts.size() && i < ends.size(); ++i) {
        const QPointF a = starts[i], b = ends[i];
        const double rise = b.y() - a.y();
        // Moving as far in x as in y makes the bend 45 degrees: (0,0) to (100,-20) with bendX 40
        // passes (40,0) and (60,-20). If the end lies short of that second point, the last run
        // doubles back.
        const double run = std::abs(rise) * sign(b.x() - a.x());
        path.moveTo(a);
        path.lineTo(bendX, a.y());
        path.lineTo(bendX + run, b.y());
        path.lineTo(b);
    }
    return path;
}

QPainterPath verticalBundle(const std::vector<QPointF> &starts, const std::vector<QPointF> &ends, double bendY)
{
    QPainterPath path;
    for (size_t i = 0; i < starts.size() && i < ends.size(); ++i) {
        const QPointF a = starts[i], b = ends[i];
        const double shift = b.x() - a.x();
        const double run = std::abs(shift) * sign(b.y() - a.y());
        path.moveTo(a);
        path.lineTo(a.x(), bendY);
        path.lineTo(b.x(), bendY + run);
        path.lineTo(b);
    }
    return path;
}

QPainterPath cornerBundle(const std::vector<QPointF> &starts, const std::vector<QPointF> &ends, double corner)
{
    QPainterPath path;
    for (size_t i = 0; i < starts.size() && i < ends.size(); ++i) {
        const QPointF a = starts[i], b = ends[i];
        // With corner 10, (0,0) to (50,80) passes (40,0) and (50,10).
        const double dx = sign(b.x() - a.x()) * corner, dy = sign(b.y() - a.y()) * corner;
        path.moveTo(a);
        path.lineTo(b.x() - dx, a.y());
        path.lineTo(b.x(), a.y() + dy);
        path.lineTo(b);
    }
    return path;
}

std::vector<QPointF> pointsAlong(QPointF first, QPointF step, int count)
{
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.push_back(first + step * i);
    return points;
}
