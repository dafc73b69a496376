/*
 * Draws the as-found errors of a card's channels over time, against the limit of each run.
 * layoutDriftChart first works out the geometry without painting: unit, highlighted channel, error
 * axis, legend, plot, dates and limit band. drawDriftChart then paints from that layout, back to
 * front: band and grid, faint channels, the highlighted channel, frame and axis title. Errors and
 * limits stay in V or mA in the data and are multiplied by the layout's scale only when placed or
 * written. Sizes are multiples of the font height u, so the chart suits screen and print alike.
 */
#include "DriftChart.h"

#include "Ranges.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QColor MinScaleColor = autocal::MarkInsideColor;
const QColor FullScaleColor(0x00, 0x89, 0x7b);
const QColor FaintColor(0xb8, 0xb8, 0xb8); // the other channels of the all-channels view
constexpr qint64 Day = 24 * 3600;
// The error axis reaches at most this many limits: drift shows against the band, and a run that
// found the card far out (a first calibration, a card repaired) would flatten every other run
// into the zero line. Its errors sit on the axis' edge, in the colour of those beyond the limit.
constexpr double MaxAxisLimits = 4;

bool knownRange(int range)
{
    return range >= 0 && range < cardmodel::rangeCount;
}

QString rangeText(int range)
{
    return QString::fromStdString(cardmodel::rangeText(range));
}

// The errors [V or mA] of a point: minimum scale, full scale.
std::array<std::optional<double>, 2> errorsOf(const records::DriftPoint &point)
{
    // drawSeries picks from this by index, 0 for minimum and 1 for full scale, with its colours
    // and mark shapes in the same order.
    return {point.minScaleError, point.fullScaleError};
}

// A drift of a single channel shows it alone, whatever was chosen.
int channelShown(const records::Drift &drift, int channel)
{
    // layoutDriftChart and drawDriftChart both resolve the channel through this, so that they
    // agree. With only channel 5 in the drift, AllChannels becomes 5 and the title and legend are
    // those of a single channel.
    return channel == AllChannels && drift.channels.size() == 1 ? drift.channels.begin()->first : channel;
}

bool isShown(int channel, int number)
{
    return channel == AllChannels || channel == number;
}

QString limitText(const records::Drift &drift, double scale, const QString &unit)
{
    // Needs at least one run, since both iterators are dereferenced below; layoutDriftChart asks
    // for this text only when there are runs.
    const auto [least, most] = std::minmax_element(drift.runs.begin(), drift.runs.end(),
                                                   [](const auto &a, const auto &b) { return a.limit < b.limit; });
    const QString from = QString::number(least->limit * scale, 'g', 3);
    const QString to = QString::number(most->limit * scale, 'g', 3);
    // The rounded texts are compared, not the numbers: limits of 0.01 and 0.010001 V both read 10
    // in mV and give one value, while 0.005 and 0.01 V give "5 to 10".
    return from == to ? QStringLiteral("Limit \u00b1%1 %2").arg(from, unit)
                      : QStringLiteral("Limit \u00b1%1 to \u00b1%2 %3").arg(from, to, unit);
}

// The symbol is centred in the first u of its box and the text starts at 1.2 u. layoutDriftChart
// reserves just that width, so the two must change together.
void drawLegend(QPainter &painter, const DriftChartLayout &layout, double u)
{
    for (const DriftLegendEntry &entry : layout.legend) {
        const QPointF symbol(entry.box.left() + u / 2, entry.box.center().y());
        const double radius = 0.3 * u;
        switch (entry.kind) {
        case DriftLegendEntry::MinScale:
            autocal::drawErrorMark(painter, symbol, radius, false, MinScaleColor);
            break;
        case DriftLegendEntry::FullScale:
            autocal::drawErrorMark(painter, symbol, radius, true, FullScaleColor);
            break;
        case DriftLegendEntry::BeyondLimit:
            autocal::drawErrorMark(painter, symbol, radius, false, autocal::MarkOutsideColor);
            break;
        case DriftLegendEntry::OnEdge:
            painter.setPen(QPen(Qt::black, u / 10));
            // Both ends lie at one radius above the centre, so this is a level line standing for
            // the plot's edge, with the mark centred on it.
            painter.drawLine(symbol - QPointF(u / 2, radius), symbol + QPointF(u / 2, -radius));
            autocal::drawErrorMark(painter, symbol - QPointF(0, radius), radius, false, autocal::MarkOutsideColor);
            break;
        case DriftLegendEntry::LimitBand:
            autocal::drawLimitBandSwatch(painter, symbol, u);
            break;
        case DriftLegendEntry::OtherChannels:
            painter.setPen(QPen(FaintColor, u / 10));
            painter.drawLine(symbol - QPointF(u / 2, 0), symbol + QPointF(u / 2, 0));
            autocal::drawErrorMark(painter, symbol, 0.2 * u, false, FaintColor);
            break;
        }
        painter.setPen(Qt::black);
        painter.drawText(entry.box.adjusted(1.2 * u, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, entry.text);
    }
}

// The band of each run's limit, then the grid over it, so both stay visible in black-and-white
// print: a line at every labelled error and date, a tick at every run.
void drawBandAndGrid(QPainter &painter, const DriftChartLayout &layout, double u)
{
    const QRectF &plot = layout.plot;
    const autocal::ErrorAxis &axis = layout.axis;
    QPolygonF top, bottom;
    // Each step adds two points to both outlines, so a change of limit between neighbours shows as
    // an upright edge. Painter y grows downwards, hence the positive limit gives the upper side.
    for (const LimitStep &step : layout.band) {
        const double high = autocal::errorY(plot, axis, step.limit);
        const double low = autocal::errorY(plot, axis, -step.limit);
        painter.fillRect(QRectF(QPointF(step.left, high), QPointF(step.right, low)), autocal::LimitBandFill);
        top << QPointF(step.left, high) << QPointF(step.right, high);
        bottom << QPointF(step.left, low) << QPointF(step.right, low);
    }
    autocal::drawErrorGrid(painter, plot, axis, u);
    painter.setPen(QPen(autocal::ChartGridColor, u / 20));
    for (const DateLabel &label : layout.dates)
        painter.drawLine(QPointF(layout.runX[label.run], plot.top()), QPointF(layout.runX[label.run], plot.bottom()));
    painter.setPen(QPen(Qt::black, u / 12));
    for (double x : layout.runX)
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + u / 4));
    // The outlines come after the grid so that its lines do not cut through the dashes.
    painter.setPen(QPen(autocal::LimitBandEdge, u / 12, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(top);
    painter.drawPolyline(bottom);
}

// A channel's two series: lines from run to run, dashed across a run that did not measure the
// point, then the marks over them; a mark beyond its run's limit in the fail colour.
void drawSeries(QPainter &painter, const DriftChartLayout &layout, const records::Drift &drift,
                const std::vector<records::DriftPoint> &points, bool faint, double u)
{
    // The lines of both scales are drawn in this first pass and the marks in a second, so that no
    // line of the channel covers one of its marks.
    for (size_t scale = 0; scale < 2; ++scale) {
        const QColor colour = faint ? FaintColor : scale == 0 ? MinScaleColor : FullScaleColor;
        const records::DriftPoint *previous = nullptr;
        for (const records::DriftPoint &point : points) {
            const auto error = errorsOf(point)[scale];
            if (!error)
                continue;
            if (previous) {
                // Points are taken to be in run order. From run 3 to run 4 the line is solid; from
                // run 3 to run 5 it is dashed, as run 4 has no error at this scale. Points without
                // one are skipped above and leave previous at the last measured point.
                const bool next = previous->run + 1 == point.run;
                painter.setPen(QPen(colour, faint ? u / 16 : u / 9, next ? Qt::SolidLine : Qt::DashLine));
                painter.drawLine(driftMarkAt(layout, previous->run, *errorsOf(*previous)[scale]),
                                 driftMarkAt(layout, point.run, *error));
            }
            previous = &point;
        }
    }
    for (size_t scale = 0; scale < 2; ++scale) {
        const QColor colour = faint ? FaintColor : scale == 0 ? MinScaleColor : FullScaleColor;
        for (const records::DriftPoint &point : points) {
            const auto error = errorsOf(point)[scale];
            if (!error)
                continue;
            // Error and limit are both unscaled here. An error equal to the limit still counts as
            // inside. Faint channels also get the fail colour, so a failure shows even outside the
            // highlighted channel.
            const bool beyond = std::abs(*error) > drift.runs[point.run].limit;
            autocal::drawErrorMark(painter, driftMarkAt(layout, point.run, *error), faint ? 0.17 * u : 0.3 * u, scale == 1,
                                   beyond ? autocal::MarkOutsideColor : colour);
        }
    }
}

} // namespace

qint64 utcSeconds(const std::string &timeUtc)
{
    // The time text must carry its Z or an offset: Qt reads an ISO time without one as local time,
    // which would shift the runs.
    return QDateTime::fromString(QString::fromStdString(timeUtc), Qt::ISODate).toSecsSinceEpoch();
}

TimeSpan timeSpanOf(const std::vector<records::DriftRun> &runs)
{
    // With no runs the span is still one day, so it never has zero length.
    if (runs.empty())
        return {0, Day};
    qint64 first = utcSeconds(runs.front().timeUtc), last = first;
    for (const records::DriftRun &run : runs) {
        first = std::min(first, utcSeconds(run.timeUtc));
        last = std::max(last, utcSeconds(run.timeUtc));
    }
    // A twentieth of the span is left free on either side, but at least 15 days. Runs 400 days
    // apart get 20 days each side; runs 100 days apart would get 5 and so get 15; a single run
    // sits in the middle of 30 days.
    const qint64 margin = std::max((last - first) / 20, 15 * Day);
    return {first - margin, last + margin};
}

double timeX(const QRectF &plot, const TimeSpan &span, qint64 seconds)
{
    // Linear from the left edge: with a span of 0 to 100, a plot starting at 50 and 200 wide,
    // second 25 lands at 100. The lower bound of 1 keeps a span of zero length from dividing by
    // zero.
    return plot.left() + plot.width() * double(seconds - span.first) / double(std::max<qint64>(1, span.last - span.first));
}

// Labels are placed from the newest run backwards, and one that would crowd a label already kept
// is left out. The newest run thus always has its date, and older ones fill what room remains.
std::vector<DateLabel> dateLabels(const QRectF &plot, const TimeSpan &span, const std::vector<records::DriftRun> &runs,
                                  const QFontMetricsF &metrics)
{
    const double gap = metrics.height();
    std::vector<DateLabel> kept;
    // The test comes before the decrement, so the unsigned index visits 2, 1, 0 for three runs and
    // stops without wrapping round.
    for (size_t run = runs.size(); run-- > 0;) {
        const QString text = QString::fromStdString(runs[run].timeUtc.substr(0, 10));
        const double width = metrics.horizontalAdvance(text);
        // The label is centred under its run but pushed back inside the plot at the ends. The
        // inner max matters when the text is wider than the plot: std::clamp requires that its
        // upper bound is not below its lower one.
        const double x = std::clamp(timeX(plot, span, utcSeconds(runs[run].timeUtc)) - width / 2, plot.left(),
                                    std::max(plot.left(), plot.right() - width));
        const QRectF box(x, plot.bottom() + 0.3 * gap, width, gap);
        // The box is widened by one font height on both sides, so kept labels have at least that
        // much space between them.
        const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const DateLabel &label) {
            return box.adjusted(-gap, 0, gap, 0).intersects(label.box);
        });
        if (!overlaps)
            kept.push_back({run, box, text});
    }
    // Back to run order, oldest first.
    std::reverse(kept.begin(), kept.end());
    return kept;
}

// A run's limit holds from halfway to the run before it until halfway to the run after it, and the
// outer runs reach the plot's edges. Runs at x = 100, 200 and 400 change over at 150 and 300. The
// runs must be in order of time, or steps would get a negative width.
std::vector<LimitStep> limitSteps(const QRectF &plot, const TimeSpan &span, const std::vector<records::DriftRun> &runs,
                                  double scale)
{
    std::vector<double> x;
    for (const records::DriftRun &run : runs)
        x.push_back(timeX(plot, span, utcSeconds(run.timeUtc)));
    std::vector<LimitStep> steps;
    for (size_t i = 0; i < runs.size(); ++i) {
        const double left = i == 0 ? plot.left() : (x[i - 1] + x[i]) / 2;
        const double right = i + 1 == runs.size() ? plot.right() : (x[i] + x[i + 1]) / 2;
        const double limit = runs[i].limit * scale;
        // Neighbours with the same limit, up to rounding, become one step, so no seam shows inside
        // the band. The comparison is relative and includes equality, so two limits of zero merge
        // as well.
        if (!steps.empty() && std::abs(steps.back().limit - limit) <= 1e-9 * limit)
            steps.back().right = right;
        else
            steps.push_back({left, right, limit});
    }
    return steps;
}

// Compares channels by their newest measured point, taking the larger of its two errors as a part
// of that run's limit. With a limit of 0.01, errors of 0.004 and -0.008 give 0.8 and beat a
// channel at 0.5. On a tie the channel met first stays; with nothing measured there is no worst
// channel.
std::optional<int> worstChannel(const records::Drift &drift)
{
    std::optional<int> worst;
    // Below any possible part, so that a channel with errors of exactly zero can still be chosen.
    double largest = -1;
    for (const auto &[number, points] : drift.channels)
        for (auto point = points.rbegin(); point != points.rend(); ++point) {
            const auto [minScale, fullScale] = errorsOf(*point);
            if (!minScale && !fullScale)
                continue;
            const double limit = drift.runs[point->run].limit;
            // A missing error counts as zero, and a limit of zero is replaced by 1 so that the
            // division stays defined.
            const double part = std::max(std::abs(minScale.value_or(0)), std::abs(fullScale.value_or(0))) /
                                (limit > 0 ? limit : 1);
            if (part > largest) {
                largest = part;
                worst = number;
            }
            break; // only the newest measured run counts
        }
    return worst;
}

DriftChartLayout layoutDriftChart(const QRectF &rect, const records::Drift &drift, int range, int channel,
                                  const QFont &font, QPaintDevice *device)
{
    channel = channelShown(drift, channel);
    DriftChartLayout layout;
    // Measured for the device painted on, since a printer's resolution gives the same font other
    // pixel sizes than the screen.
    const QFontMetricsF metrics(font, device);
    const double u = metrics.height();
    layout.unit = knownRange(range) && cardmodel::rangeEnds(range).current ? QStringLiteral("\u00b5A") : QStringLiteral("mV");
    layout.scale = 1000;
    // strong is the channel drawn in colour. It is set only to a channel that drift.channels
    // holds, which drawDriftChart relies on when it looks the channel up; a chosen channel without
    // an entry leaves it empty.
    if (channel == AllChannels)
        layout.strong = worstChannel(drift);
    else if (drift.channels.count(channel))
        layout.strong = channel;

    const QString on = knownRange(range) ? rangeText(range) : QString();
    if (channel != AllChannels)
        layout.title = QStringLiteral("Channel %1 on %2").arg(channel).arg(on);
    else if (layout.strong)
        layout.title = QStringLiteral("All %1 channels on %2; in colour channel %3, nearest its limit")
                           .arg(drift.channels.size())
                           .arg(on)
                           .arg(*layout.strong);
    else
        layout.title = QStringLiteral("All %1 channels on %2").arg(drift.channels.size()).arg(on);

    // The largest error is taken from the channels shown only, but the limit from all runs,
    // because the band is drawn for every run.
    double largest = 0, limit = 0;
    for (const auto &[number, points] : drift.channels)
        if (isShown(channel, number))
            for (const records::DriftPoint &point : points)
                for (const auto &error : errorsOf(point))
                    if (error)
                        largest = std::max(largest, std::abs(*error) * layout.scale);
    for (const records::DriftRun &run : drift.runs)
        limit = std::max(limit, run.limit * layout.scale);
    // With a largest limit of 10 mV, an error of 75 mV asks for an axis of 40 mV and adds the
    // on-edge entry to the legend, while one of 35 mV is plotted at its true size. Without a
    // positive limit there is nothing to measure against, so nothing is clipped.
    const bool clipped = limit > 0 && largest > MaxAxisLimits * limit;
    layout.axis = autocal::errorAxisFor(clipped ? MaxAxisLimits * limit : largest, limit);

    // Room on the left for the tick texts and the turned axis title.
    const double tickWidth = metrics.horizontalAdvance(autocal::errorTickText(-layout.axis.limit, layout.axis.step));
    const double left = rect.left() + 1.6 * u + tickWidth + 0.6 * u;
    const double right = rect.right() - 0.5 * u;

    // The legend in rows under the title, an entry going to the next row when it does not fit.
    std::vector<std::pair<DriftLegendEntry::Kind, QString>> entries{
        {DriftLegendEntry::MinScale, QStringLiteral("Minimum scale")},
        {DriftLegendEntry::FullScale, QStringLiteral("Full scale")},
        {DriftLegendEntry::BeyondLimit, QStringLiteral("Beyond the limit")}};
    if (clipped)
        entries.emplace_back(DriftLegendEntry::OnEdge,
                             QStringLiteral("Past \u00b1%1 %2: on the edge")
                                 .arg(autocal::errorTickText(layout.axis.limit, layout.axis.step), layout.unit));
    if (!drift.runs.empty())
        entries.emplace_back(DriftLegendEntry::LimitBand, limitText(drift, layout.scale, layout.unit));
    if (channel == AllChannels)
        entries.emplace_back(DriftLegendEntry::OtherChannels, QStringLiteral("Other channels"));
    const double rowHeight = 1.4 * u;
    double x = left, y = rect.top() + 1.4 * u;
    for (const auto &[kind, text] : entries) {
        const double width = 1.2 * u + metrics.horizontalAdvance(text);
        // The first entry of a row stays there even when it is too wide; otherwise an empty row
        // would be left above it.
        if (x > left && x + width > right) {
            x = left;
            y += rowHeight;
        }
        layout.legend.push_back({kind, QRectF(x, y, width, rowHeight), text});
        x += width + 1.5 * u;
    }

    // The plot starts below the last legend row, so a legend that wraps makes the plot lower.
    const double top = y + rowHeight + 0.4 * u;
    // The 1.6 u below the plot hold the date labels, which reach 1.3 u down. In a rectangle too
    // small for the chart the plot still keeps a height and width of at least u, so its size never
    // becomes negative.
    const double bottom = std::max(top + u, rect.bottom() - 1.6 * u);
    layout.plot = QRectF(left, top, std::max(u, right - left), bottom - top);
    // The plot rectangle and the span must be final before this point: run positions, dates and
    // band are all computed from them.
    layout.span = timeSpanOf(drift.runs);
    for (const records::DriftRun &run : drift.runs)
        layout.runX.push_back(timeX(layout.plot, layout.span, utcSeconds(run.timeUtc)));
    layout.dates = dateLabels(layout.plot, layout.span, drift.runs, metrics);
    layout.band = limitSteps(layout.plot, layout.span, drift.runs, layout.scale);
    return layout;
}

QPointF driftMarkAt(const DriftChartLayout &layout, size_t run, double error)
{
    // Takes the unscaled error and applies the scale itself, so callers must not. A run index
    // outside the drift throws from at().
    return {layout.runX.at(run), autocal::errorY(layout.plot, layout.axis, error * layout.scale)};
}

void drawDriftChart(QPainter &painter, const QRectF &rect, const records::Drift &drift, int range, int channel)
{
    channel = channelShown(drift, channel);
    // Uses the painter's own font and device, so the text drawn below has the widths the layout
    // reckoned with.
    const DriftChartLayout layout = layoutDriftChart(rect, drift, range, channel, painter.font(), painter.device());
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double u = metrics.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, Qt::white);
    painter.setPen(Qt::black);
    // Also covers a single chosen channel that has no entry in the drift. This path returns early
    // and needs its own restore to balance the save above.
    if (drift.channels.empty() || !knownRange(range) || (channel != AllChannels && !layout.strong)) {
        const QString on = knownRange(range) ? QStringLiteral(" on %1").arg(rangeText(range)) : QString();
        painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap,
                         drift.channels.empty() || channel == AllChannels
                             ? QStringLiteral("No recorded run%1").arg(on)
                             : QStringLiteral("No recorded run of channel %1%2").arg(channel).arg(on));
        painter.restore();
        return;
    }

    // A nested save keeps the bold font to the title; the dates and the axis title need the font
    // the layout measured.
    painter.save();
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    const QRectF titleBox(layout.plot.left(), rect.top(), layout.plot.width(), 1.4 * u);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(bold, painter.device()).elidedText(layout.title, Qt::ElideRight, titleBox.width()));
    painter.restore();

    drawLegend(painter, layout, u);
    drawBandAndGrid(painter, layout, u);
    painter.setPen(Qt::black);
    for (const DateLabel &label : layout.dates)
        painter.drawText(label.box, Qt::AlignCenter, label.text);

    painter.save();
    // The clip reaches one u past the plot so that marks centred on its edge, such as those of
    // clipped errors, are drawn whole.
    painter.setClipRect(layout.plot.adjusted(-u, -u, u, u));
    // The other channels go first and faint, so that the highlighted one lies on top. When strong
    // is empty, the comparison holds for every number and all channels are drawn faint.
    if (channel == AllChannels)
        for (const auto &[number, points] : drift.channels)
            if (number != layout.strong)
                drawSeries(painter, layout, drift, points, true, u);
    if (layout.strong)
        drawSeries(painter, layout, drift, drift.channels.at(*layout.strong), false, u);
    painter.restore();

    painter.setPen(QPen(Qt::black, u / 12));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(layout.plot);

    // The axis title, turned to read upwards along the plot.
    const QRectF &plot = layout.plot;
    // The origin moves to the left margin at the plot's middle height. After the turn x runs up
    // the page and y to the right, so a box from minus half to plus half the plot's height centres
    // the text along the plot. The restore at the end undoes the turn.
    painter.translate(rect.left() + 0.1 * u, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), 1.3 * u), Qt::AlignCenter,
                     QStringLiteral("As-found error [%1]").arg(layout.unit));
    painter.restore();
}
