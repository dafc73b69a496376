/*
 * Checks the error chart in two ways: the arithmetic of its axis on bare numbers, and the chart
 * itself by painting it into an in-memory image and reading pixels back. The drawing tests share
 * one hand-made result with a measured and an unmeasured channel. Pixel positions come from the
 * chart's own layout functions, so colours are tested where the layout says a mark belongs.
 */
#include "ErrorChart.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

struct AxisCase {
    double largest;
    double tolerance;
    double limit;
    double step;
};

// Errors and limit are in volts here, while the chart is checked in millivolts: 0.0012 becomes the
// 1.2 mV band and -0.004 becomes -4 mV. Channel 7 keeps its default scale points, which stands for
// a channel without measurements.
autocal::RunResult twoChannels()
{
    autocal::RunResult result;
    result.spec.range = 5; // +/-10V
    result.limit.value = 0.0012;
    autocal::ChannelResult drifted;
    drifted.channel = 3;
    drifted.minScale = {0.020, 1024, 0.0002};  // 20 mV off as found, 0.2 mV as left
    drifted.fullScale = {-0.004, 65008, -0.0004};
    drifted.verdict = autocal::Verdict::Pass;
    autocal::ChannelResult unmeasured;
    unmeasured.channel = 7;
    unmeasured.verdict = autocal::Verdict::Fail;
    result.channels = {drifted, unmeasured};
    return result;
}

// The thresholds accept a range of shades, yet neither the grey fill (160, 160, 164) nor the
// band's green (212, 238, 212) passes as red or blue.
bool isRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100; }
bool isBlue(QRgb c) { return qBlue(c) > 120 && qRed(c) < 100; }

} // namespace

TEST(ErrorChart, AxisShowsEveryValueInRoundSteps)
{
    const AxisCase cases[] = {
        {20, 1.2, 30, 10},     // 23 wanted
        {0.4, 1.2, 1.5, 0.5},  // the tolerance sets the span
        {0, 0, 1, 0.5},        // nothing measured, no tolerance: still an axis
        {950, 1.2, 1500, 500},
        {-3, 0.5, 4, 1},       // a negative largest counts by its size
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.largest << " " << c.tolerance);
        const auto axis = autocal::errorAxisFor(c.largest, c.tolerance);
        EXPECT_DOUBLE_EQ(axis.limit, c.limit);
        EXPECT_DOUBLE_EQ(axis.step, c.step);
    }
}

TEST(ErrorChart, MarksSitAtTheirErrorsColouredByTolerance)
{
    const auto result = twoChannels();
    QImage image(900, 600, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    autocal::drawErrorChart(painter, image.rect(), result);
    // Must get the same rectangle, font and device as the drawing, or the computed positions would
    // miss the painted marks.
    const auto layout = autocal::layoutErrorChart(image.rect(), result, font, &image);
    painter.end();

    EXPECT_EQ(layout.unit, "mV");
    EXPECT_EQ(layout.channels, (std::vector<int>{3, 7}));
    EXPECT_TRUE(layout.asFoundPlot.bottom() < layout.asLeftPlot.top());
    EXPECT_TRUE(QRectF(image.rect()).contains(layout.asLeftPlot));

    // The 0 is an index into layout.channels, so it means channel 3; error is in the layout's
    // unit, not volts.
    auto pixelAt = [&](const QRectF &plot, const autocal::ErrorAxis &axis, bool fullScale, double error) {
        return image.pixel(QPointF(autocal::markX(layout, plot, 0, fullScale), autocal::errorY(plot, axis, error)).toPoint());
    };
    // As found: 20 mV is outside the 1.2 mV band, -4 mV too.
    EXPECT_TRUE(isRed(pixelAt(layout.asFoundPlot, layout.asFoundAxis, false, 20))) << std::hex << pixelAt(layout.asFoundPlot, layout.asFoundAxis, false, 20);
    EXPECT_TRUE(isRed(pixelAt(layout.asFoundPlot, layout.asFoundAxis, true, -4)));
    // As left: both inside.
    EXPECT_TRUE(isBlue(pixelAt(layout.asLeftPlot, layout.asLeftAxis, false, 0.2)));
    EXPECT_TRUE(isBlue(pixelAt(layout.asLeftPlot, layout.asLeftAxis, true, -0.4)));
    // The unmeasured channel has no marks; its column shows the background of the band.
    const QPoint empty = QPointF(autocal::markX(layout, layout.asLeftPlot, 1, false),
                                 autocal::errorY(layout.asLeftPlot, layout.asLeftAxis, 0.6)).toPoint();
    // 0.6 is half the 1.2 mV tolerance, so the point lies inside the band.
    EXPECT_EQ(image.pixel(empty), QColor(0xd4, 0xee, 0xd4).rgb());
    // Nothing of the grey around is left inside the chart.
    EXPECT_NE(image.pixel(5, 5), QColor(Qt::gray).rgb());
}

TEST(ErrorChart, CurrentRangeIsInMicroamperes)
{
    auto result = twoChannels();
    result.spec.range = 6;
    // Left unfilled because nothing is painted and no pixel is read.
    QImage image(400, 300, QImage::Format_RGB32);
    const auto layout = autocal::layoutErrorChart(image.rect(), result, QFont(), &image);
    EXPECT_EQ(layout.unit, QString::fromUtf8("\u00b5A"));
}
