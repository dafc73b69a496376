// Copper traces routed the way a board designer does: straight runs joined by 45-degree bends.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

// From each start to its end: along the first direction to the common bend line, then at 45 degrees,
// then straight on. Starts and ends in the same order keep the bundle free of crossings.
QPainterPath horizontalBundle(const std::vector<QPointF> &starts, const std::vector<QPointF> &ends, double bendX);
QPainterPath verticalBundle(const std::vector<QPointF> &starts, const std::vector<QPointF> &ends, double bendY);
// Along x, a 45-degree corner of the given size, then along y to the end.
QPainterPath cornerBundle(const std::vector<QPointF> &starts, const std::vector<QPointF> &ends, double corner);

// Points spaced evenly along a line.
std::vector<QPointF> pointsAlong(QPointF first, QPointF step, int count);
