// The drift chart of a card on one range: a channel's as-found errors at minimum and full
// scale over the card's recorded runs, on a time axis, against the band of each run's limit,
// so that a channel drifting towards its limit is seen before it fails. Or every channel at
// once, faint, with the worst one in colour. Drawn with QPainter on any paint device.
#pragma once

#include "Drift.h"
#include "ErrorChart.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QFontMetricsF;
class QPainter;
class QPaintDevice;

// Shows every channel of the drift; otherwise a channel number.
inline constexpr int AllChannels = -1;

// The time the plot spans, left edge to right edge [seconds since the epoch].
struct TimeSpan {
    qint64 first = 0;
    qint64 last = 0;
};

// Seconds since the epoch of an event's start, "2026-12-16T07:01:02Z".
qint64 utcSeconds(const std::string &timeUtc);
// From a little before the oldest run to a little after the newest, so that no mark sits on
// the frame; runs close together (a single one, or a run and its verification on one day) in
// a month around them rather than spread over the whole width.
TimeSpan timeSpanOf(const std::vector<records::DriftRun> &runs);
// The x of a time in plot: proportional to the time.
double timeX(const QRectF &plot, const TimeSpan &span, qint64 seconds);

// A run's date under the plot ("2026-12-16").
struct DateLabel {
    size_t run = 0;
    QRectF box;
    QString text;
};
// The runs' dates, each under its run (pushed inside the plot at its ends). The newest is
// kept, then older ones going back, each left out when it would come nearer than a gap to one
// kept, so no two overlap.
std::vector<DateLabel> dateLabels(const QRectF &plot, const TimeSpan &span, const std::vector<records::DriftRun> &runs,
                                  const QFontMetricsF &metrics);

// A stretch of the limit band: each run's limit holds from halfway after the run before it to
// halfway to the next, so that every mark stands in the band it was judged against; neighbours
// of the same limit are one stretch.
struct LimitStep {
    double left = 0;  // x
    double right = 0; // x
    double limit = 0; // [mV or uA]
};
std::vector<LimitStep> limitSteps(const QRectF &plot, const TimeSpan &span, const std::vector<records::DriftRun> &runs,
                                  double scale);

// The channel whose newest measured as-found error is the largest part of its run's limit:
// the one nearest to failing now. Nothing when no channel was measured.
std::optional<int> worstChannel(const records::Drift &drift);

struct DriftLegendEntry {
    // OnEdge: errors past the axis, which stops at a few limits, sit on its edge.
    enum Kind { MinScale, FullScale, BeyondLimit, OnEdge, LimitBand, OtherChannels } kind = MinScale;
    QRectF box; // its symbol at the left, then its text
    QString text;
};

struct DriftChartLayout {
    QString title; // what is shown, on which range
    std::vector<DriftLegendEntry> legend; // in rows above the plot
    QRectF plot;
    autocal::ErrorAxis axis; // covers the errors shown and every run's limit
    TimeSpan span;
    std::vector<double> runX; // each run's x
    std::vector<DateLabel> dates;
    std::vector<LimitStep> band;
    std::optional<int> strong; // the channel drawn in colour: the one chosen, or the worst of all
    QString unit;              // "mV" or "uA" (as micro sign)
    double scale = 1000;       // chart units per unit of the range [mV per V, uA per mA]
};

// channel: a channel number or AllChannels. font: the painter's font, whose height sets every
// gap and mark. device: where it will be drawn (its resolution).
DriftChartLayout layoutDriftChart(const QRectF &rect, const records::Drift &drift, int range, int channel,
                                  const QFont &font, QPaintDevice *device);
// Where a run's error [V or mA] is drawn.
QPointF driftMarkAt(const DriftChartLayout &layout, size_t run, double error);

// Draws the chart into rect with the painter's font as the base size; a line saying so when
// the range (or the channel) has no recorded run.
void drawDriftChart(QPainter &painter, const QRectF &rect, const records::Drift &drift, int range, int channel);
