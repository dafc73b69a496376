/*
 * Draws the error chart of one run. drawErrorChart lets layoutErrorChart work out rectangles and
 * axes, then hands that layout to helpers that place marks with markX and errorY. Stored errors
 * and the limit are multiplied by layout.scale before they meet an axis, so all three share one
 * unit. Gaps and text boxes are multiples of u, the height of a text line, so layout and drawing
 * must measure the same font on the same device.
 */
#include "ErrorChart.h"

#include "Conformity.h"
#include "Ranges.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace autocal {
namespace {

// The errors of a channel in one phase: minimum scale, full scale.
std::pair<std::optional<double>, std::optional<double>> errorsOf(const ChannelResult &c, bool asLeft)
{
    return asLeft ? std::pair{c.minScale.asLeftError, c.fullScale.asLeftError}
                  : std::pair{c.minScale.asFoundError, c.fullScale.asFoundError};
}

// The result is in chart units. Missing errors are skipped, so a phase without any gives 0 and its
// axis follows from the limit alone.
double largestError(const RunResult &result, bool asLeft, double scale)
{
    double largest = 0;
    for (const auto &c : result.channels) {
        const auto [minScale, fullScale] = errorsOf(c, asLeft);
        for (const auto &e : {minScale, fullScale})
            if (e)
                largest = std::max(largest, std::abs(*e) * scale);
    }
    return largest;
}

void drawMark(QPainter &painter, QPointF centre, double radius, bool fullScale, bool inside)
{
    drawErrorMark(painter, centre, radius, fullScale, inside ? MarkInsideColor : MarkOutsideColor);
}

double markRadius(const ErrorChartLayout &layout, double unitHeight)
{
    // In a narrow column the disc reaches 0.13 of its width and the diamond 1.25 times that,
    // together 0.2925, less than the 0.34 between their centres in markX, so equal errors do not
    // overlap. The max with 1 avoids dividing by zero for a run without channels.
    const double column = layout.asFoundPlot.width() / std::max<size_t>(1, layout.channels.size());
    return std::min(unitHeight * 0.28, column * 0.13);
}

void drawPanel(QPainter &painter, const ErrorChartLayout &layout, const QRectF &plot, const ErrorAxis &axis,
               const RunResult &result, bool asLeft, const QString &title, double u)
{
    const double limit = result.limit.value * layout.scale;
    // Keeps the bold font to the title; the tick labels use the painter's own font.
    painter.save();
    painter.setPen(Qt::black);
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRectF(plot.left(), plot.top() - 1.3 * u, plot.width(), 1.3 * u), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
    painter.restore();

    // Limit band, then the grid over it, so both stay visible in black-and-white print.
    const double bandTop = errorY(plot, axis, limit);
    const double bandBottom = errorY(plot, axis, -limit);
    painter.fillRect(QRectF(plot.left(), bandTop, plot.width(), bandBottom - bandTop), LimitBandFill);
    drawErrorGrid(painter, plot, axis, u);
    painter.setPen(QPen(ChartGridColor, u / 20));
    const double column = plot.width() / std::max<size_t>(1, layout.channels.size());
    for (size_t i = 1; i < layout.channels.size(); ++i)
        painter.drawLine(QPointF(plot.left() + i * column, plot.top()), QPointF(plot.left() + i * column, plot.bottom()));
    painter.setPen(QPen(LimitBandEdge, u / 12, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), bandTop), QPointF(plot.right(), bandTop));
    painter.drawLine(QPointF(plot.left(), bandBottom), QPointF(plot.right(), bandBottom));

    const double radius = markRadius(layout, u);
    for (size_t i = 0; i < result.channels.size() && i < layout.channels.size(); ++i) {
        const auto [minScale, fullScale] = errorsOf(result.channels[i], asLeft);
        for (const auto &[error, full] : {std::pair{minScale, false}, std::pair{fullScale, true}}) {
            if (!error)
                continue;
            // Scaled like the limit, so an error exactly on the limit counts as inside.
            const double value = *error * layout.scale;
            drawMark(painter, QPointF(markX(layout, plot, i, full), errorY(plot, axis, value)), radius, full,
                     std::abs(value) <= limit);
        }
    }
    painter.setPen(QPen(Qt::black, u / 12));
    // Otherwise the frame would be filled with the last mark's brush and cover the panel.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
}

void drawLegend(QPainter &painter, const ErrorChartLayout &layout, const RunResult &result, double u)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double radius = u * 0.28;
    double x = layout.legend.left();
    const double y = layout.legend.center().y();
    // Draws a symbol in a cell u wide with its text after it, then moves x on, so the order of the
    // calls below is the order from left to right.
    auto entry = [&](const QString &text, auto &&drawSymbol) {
        drawSymbol(QPointF(x + u / 2, y));
        painter.setPen(Qt::black);
        const double width = metrics.horizontalAdvance(text);
        painter.drawText(QRectF(x + 1.2 * u, layout.legend.top(), width + u, layout.legend.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        x += 1.2 * u + width + 1.2 * u;
    };
    entry(QStringLiteral("Minimum scale"), [&](QPointF p) { drawMark(painter, p, radius, false, true); });
    entry(QStringLiteral("Full scale"), [&](QPointF p) { drawMark(painter, p, radius, true, true); });
    entry(QStringLiteral("Outside the limit"), [&](QPointF p) { drawMark(painter, p, radius, false, false); });
    const QString band = QStringLiteral("Limit \u00b1%1 %2")
                             .arg(QString::number(result.limit.value * layout.scale, 'g', 3), layout.unit);
    entry(band, [&](QPointF p) { drawLimitBandSwatch(painter, p, u); });
}

int decimalsFor(double step)
{
    // A step of 0.5 gives ceil(0.301) = 1 decimal, 0.01 gives 2, and 10 gives -1, raised to 0. The
    // 1e-9 stops a logarithm that lands a hair off a whole number from adding a decimal.
    return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

} // namespace

QString errorTickText(double value, double step)
{
    // Ticks are multiples of step, so a value nearer to zero than half a step is taken as the zero
    // tick with rounding error.
    if (std::abs(value) < step / 2)
        value = 0; // no "-0"
    return QString::number(value, 'f', decimalsFor(step));
}

void drawErrorMark(QPainter &painter, QPointF centre, double radius, bool fullScale, const QColor &colour)
{
    painter.setPen(QPen(colour.darker(130), radius / 3));
    painter.setBrush(colour);
    if (fullScale) {
        QPainterPath diamond;
        // A diamond's area is 2 * r * r, here 3.125 times radius squared against the disc's 3.14,
        // so both marks carry equal weight.
        const double r = radius * 1.25;
        diamond.moveTo(centre.x(), centre.y() - r);
        diamond.lineTo(centre.x() + r, centre.y());
        diamond.lineTo(centre.x(), centre.y() + r);
        diamond.lineTo(centre.x() - r, centre.y());
        diamond.closeSubpath();
        painter.drawPath(diamond);
    } else {
        painter.drawEllipse(centre, radius, radius);
    }
}

void drawErrorGrid(QPainter &painter, const QRectF &plot, const ErrorAxis &axis, double u)
{
    // Counting whole steps avoids summing up rounding errors and makes k == 0 an exact test for
    // the zero line. The half step of slack keeps the top tick if k * step lands just above the
    // limit. Limit 15 with step 5 runs k from -3 to 3.
    for (int k = -static_cast<int>(std::round(axis.limit / axis.step)); k * axis.step <= axis.limit + axis.step / 2; ++k) {
        const double y = errorY(plot, axis, k * axis.step);
        painter.setPen(QPen(k == 0 ? QColor(Qt::black) : ChartGridColor, u / (k == 0 ? 12 : 20)));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(plot.left() - 6 * u, y - u / 2, 5.7 * u, u), Qt::AlignRight | Qt::AlignVCenter,
                         errorTickText(k * axis.step, axis.step));
    }
}

void drawLimitBandSwatch(QPainter &painter, QPointF centre, double u)
{
    const QRectF swatch(centre.x() - u / 2, centre.y() - u / 3, u, 2 * u / 3);
    painter.fillRect(swatch, LimitBandFill);
    painter.setPen(QPen(LimitBandEdge, u / 12, Qt::DashLine));
    painter.drawLine(swatch.topLeft(), swatch.topRight());
    painter.drawLine(swatch.bottomLeft(), swatch.bottomRight());
}

// Largest 3 and limit 5 want 5.75, so raw is 1.4375, power 1 and step 2, and the axis ends at 3 *
// 2 = 6. Each side gets two to four steps.
ErrorAxis errorAxisFor(double largest, double limit)
{
    double wanted = std::max(std::abs(largest), std::abs(limit)) * 1.15;
    // The negated test also catches NaN. The fallback gives an axis of 1 in steps of 0.5, so
    // errorY has a positive limit to divide by.
    if (!(wanted > 0) || !std::isfinite(wanted))
        wanted = 1;
    const double raw = wanted / 4; // about four labelled steps each side
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Stays when raw is above 5 * power: wanted 23 gives raw 5.75 and step 10.
    double step = 10 * power;
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= raw * (1 - 1e-9)) {
            step = factor * power;
            break;
        }
    return {std::ceil(wanted / step - 1e-9) * step, step};
}

ErrorChartLayout layoutErrorChart(const QRectF &rect, const RunResult &result, const QFont &font, QPaintDevice *device)
{
    ErrorChartLayout layout;
    const QFontMetricsF metrics(font, device);
    const double u = metrics.height();
    // The bounds come first, so rangeEnds is asked only about an index within them; any other
    // range is labelled mV.
    const bool current = result.spec.range >= 0 && result.spec.range < cardmodel::rangeCount && cardmodel::rangeEnds(result.spec.range).current;
    layout.unit = current ? QStringLiteral("\u00b5A") : QStringLiteral("mV");
    layout.scale = 1000;
    for (const auto &c : result.channels)
        layout.channels.push_back(c.channel);
    const double limit = result.limit.value * layout.scale;
    layout.asFoundAxis = errorAxisFor(largestError(result, false, layout.scale), limit);
    layout.asLeftAxis = errorAxisFor(largestError(result, true, layout.scale), limit);

    // Room on the left for the tick texts and the turned axis title.
    double tickWidth = 0;
    // The negative end has the minus sign and the largest number, so its label sets the width.
    for (const auto &axis : {layout.asFoundAxis, layout.asLeftAxis})
        tickWidth = std::max(tickWidth, metrics.horizontalAdvance(errorTickText(-axis.limit, axis.step)));
    const double left = rect.left() + 1.6 * u + tickWidth + 0.6 * u;
    const double right = rect.right() - 0.5 * u;
    layout.legend = QRectF(left, rect.top(), right - left, 1.5 * u);
    // Takes off 7.1 u: the legend, two titles, the gap and 2.4 u for the channel numbers and their
    // caption. A rect 27.1 u high leaves two panels of 10 u; below 9.1 u the panels stay at u each
    // and the chart runs past the bottom of rect.
    const double panels = rect.height() - 1.5 * u - 2 * 1.3 * u - 0.6 * u - 2.4 * u;
    const double panel = std::max(u, panels / 2);
    layout.asFoundPlot = QRectF(left, rect.top() + 1.5 * u + 1.3 * u, right - left, panel);
    layout.asLeftPlot = QRectF(left, layout.asFoundPlot.bottom() + 0.6 * u + 1.3 * u, right - left, panel);
    return layout;
}

double markX(const ErrorChartLayout &layout, const QRectF &plot, size_t column, bool fullScale)
{
    // With the plot starting at 100, 800 wide and 8 channels, column 2 has its marks at 333 and
    // 367.
    const double width = plot.width() / std::max<size_t>(1, layout.channels.size());
    return plot.left() + width * (column + (fullScale ? 0.67 : 0.33));
}

double errorY(const QRectF &plot, const ErrorAxis &axis, double error)
{
    // Since y grows downwards, a positive error is subtracted from the centre. In a panel 100 high
    // with axis limit 6, an error of 3 sits 25 above the middle.
    const double clamped = std::clamp(error, -axis.limit, axis.limit);
    return plot.center().y() - clamped / axis.limit * plot.height() / 2;
}

void drawErrorChart(QPainter &painter, const QRectF &rect, const RunResult &result)
{
    const ErrorChartLayout layout = layoutErrorChart(rect, result, painter.font(), painter.device());
    const double u = QFontMetricsF(painter.font(), painter.device()).height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, Qt::white);
    drawLegend(painter, layout, result, u);
    drawPanel(painter, layout, layout.asFoundPlot, layout.asFoundAxis, result, false, QStringLiteral("As found"), u);
    drawPanel(painter, layout, layout.asLeftPlot, layout.asLeftAxis, result, true,
              QString::fromStdString(asLeftHeading(result)), u);

    // Channel numbers under the lower panel; a failed channel's in red.
    const QRectF &plot = layout.asLeftPlot;
    const double column = plot.width() / std::max<size_t>(1, layout.channels.size());
    for (size_t i = 0; i < layout.channels.size(); ++i) {
        // A layout column indexes result.channels directly, because layoutErrorChart adds one
        // entry per channel in the same order.
        const bool failed = result.channels[i].verdict == Verdict::Fail;
        painter.setPen(failed ? MarkOutsideColor : QColor(Qt::black));
        painter.drawText(QRectF(plot.left() + i * column, plot.bottom() + 0.1 * u, column, 1.2 * u), Qt::AlignCenter,
                         QString::number(layout.channels[i]));
    }
    // The last channel may have left the pen red.
    painter.setPen(Qt::black);
    painter.drawText(QRectF(plot.left(), plot.bottom() + 1.2 * u, plot.width(), 1.2 * u), Qt::AlignCenter,
                     QStringLiteral("Channel"));

    // The axis title, turned to read upwards along both panels.
    const QRectF &top = layout.asFoundPlot;
    // After the move and the turn, x runs up the page and y to the right, so the text box is as
    // long as both panels together and 1.3 u deep.
    painter.translate(rect.left() + 0.1 * u, (top.top() + plot.bottom()) / 2);
    painter.rotate(-90);
    painter.drawText(QRectF(-(plot.bottom() - top.top()) / 2, 0, plot.bottom() - top.top(), 1.3 * u), Qt::AlignCenter,
                     QStringLiteral("Error [%1]").arg(layout.unit));
    painter.restore();
}

} // namespace autocal
