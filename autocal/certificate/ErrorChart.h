// The chart of a run: every channel's as-found and as-left error at minimum and full scale
// against the limit band. Drawn with QPainter on any paint device (a window, an image, a
// PDF page), so the certificate and the windows show the same picture.
#pragma once

#include "RunResult.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;
class QPaintDevice;

namespace autocal {

// The colours of every error chart, so that a mark beyond its limit and the band read alike.
inline const QColor MarkInsideColor{0x1f, 0x4e, 0x9c};  // a mark within the limit
inline const QColor MarkOutsideColor{0xc6, 0x28, 0x28}; // a mark beyond the limit
inline const QColor LimitBandFill{0xd4, 0xee, 0xd4};
inline const QColor LimitBandEdge{0x2e, 0x7d, 0x32};
inline const QColor ChartGridColor{0xc8, 0xc8, 0xc8};

// A symmetric error axis: -limit..+limit with a labelled tick every step.
struct ErrorAxis {
    double limit = 1; // [mV or uA]
    double step = 1;  // [mV or uA]
};

// The axis that shows every value and the limit with a little room, in round steps
// (1, 2 or 5 times a power of ten). largest and limit in [mV or uA].
ErrorAxis errorAxisFor(double largest, double limit);

// The label of an axis tick at value, with as many decimals as step needs ("-0.5", "10").
QString errorTickText(double value, double step);
// A minimum-scale mark (a disc) or a full-scale mark (a diamond) of radius at centre.
void drawErrorMark(QPainter &painter, QPointF centre, double radius, bool fullScale, const QColor &colour);
// The legend's symbol of the limit band, a text line u high, at centre.
void drawLimitBandSwatch(QPainter &painter, QPointF centre, double u);

// Where the chart puts things: two panels, as found above and as left below, each with its
// own axis so that a large drift does not flatten the as-left points into the zero line.
struct ErrorChartLayout {
    QRectF legend;
    QRectF asFoundPlot;
    QRectF asLeftPlot;
    ErrorAxis asFoundAxis;
    ErrorAxis asLeftAxis;
    std::vector<int> channels; // by column, left to right
    QString unit;              // "mV" or "uA" (as micro sign)
    double scale = 1000;       // chart units per unit of the range [mV per V, uA per mA]
};

// font: the painter's font, whose height sets every gap and mark, so the chart reads alike
// on screen and in print. device: where it will be drawn (its resolution).
ErrorChartLayout layoutErrorChart(const QRectF &rect, const RunResult &result, const QFont &font,
                                  QPaintDevice *device);
// The x of a channel's minimum-scale (fullScale false) or full-scale mark in plot.
double markX(const ErrorChartLayout &layout, const QRectF &plot, size_t column, bool fullScale);
// The y of an error [mV or uA] in plot on axis; values beyond the axis sit on its edge.
double errorY(const QRectF &plot, const ErrorAxis &axis, double error);

// A grid line at every tick of axis across plot, the zero line in black, with the tick labels
// left of plot; u is the height of a text line.
void drawErrorGrid(QPainter &painter, const QRectF &plot, const ErrorAxis &axis, double u);

// Draws the chart into rect with the painter's font as the base size.
void drawErrorChart(QPainter &painter, const QRectF &rect, const RunResult &result);

} // namespace autocal
