// The drift chart: its time axis, dates, limit band and choice of the worst channel called
// directly, and a drawing checked at the pixels that show a fault.
#include "DriftChartView.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

namespace {

struct SampleRun {
    int day;      // after the first run
    double limit; // [V]
};

// Runs at days after 2021-03-01 09:00 UTC; no channels.
records::Drift runsAt(const std::vector<SampleRun> &runs)
{
    // The start is fixed in UTC so that addDays moves by whole 24 hour days on any machine. In a
    // local zone a daylight saving change would shift some runs by an hour against the expected
    // positions.
    const QDateTime start(QDate(2021, 3, 1), QTime(9, 0), Qt::UTC);
    records::Drift drift;
    // The reference is made before the push, so the first run is "E800:1". Qt writes the time as
    // "2021-03-01T09:00:00Z", whose first ten characters are the date that the label test compares
    // with.
    for (const SampleRun &run : runs)
        drift.runs.push_back({"E800:" + std::to_string(drift.runs.size() + 1),
                              start.addDays(run.day).toString(Qt::ISODate).toStdString(), run.limit});
    drift.ranges = {5};
    return drift;
}

// The years are 365 days flat, not calendar years: run 3 lands on 2024-02-29. Equal gaps keep the
// expected positions simple fractions of the plot's width.
std::vector<SampleRun> yearly(int count)
{
    std::vector<SampleRun> runs;
    for (int i = 0; i < count; ++i)
        runs.push_back({365 * i, 0.0012});
    return runs;
}

// Channel 3 drifts up at minimum scale over five yearly runs and is beyond its limit in the
// last; channel 7 stays near zero and missed its full scale in the fourth run.
records::Drift drifting()
{
    records::Drift drift = runsAt(yearly(5));
    for (size_t run = 0; run < 5; ++run) {
        // A point holds the run's index, the minimum scale error and the full scale error, in
        // volts. Minimum scale goes 0.2, 0.5, 0.8, 1.1 and 1.4 mV, so with the 1.2 mV limit just
        // the last run fails. Full scale reaches 0.4 mV at most.
        drift.channels[3].push_back({run, 0.0002 + 0.0003 * run, 0.0001 * run});
        drift.channels[7].push_back({run, -0.0001, run == 3 ? std::nullopt : std::optional(0.0002)});
    }
    return drift;
}

const QRectF Plot(100, 50, 600, 300);

// Loose bounds instead of one exact colour, so a change of shade does not break the drawing test
// as long as the mark is still plainly red.
bool isRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100;
}

} // namespace

// In the case ordered by time, 400 days get a margin of 20 either side, 440 in all, so day 20
// stands at 40/440 = 2/22 of the width; spacing by order would put it in the middle. Runs without
// any time between them give no scale to divide by, and are expected at the centre.
TEST(DriftChartTime, RunsStandAtTheirDatesInsideThePlot)
{
    struct Case {
        const char *what;
        std::vector<SampleRun> runs;
        std::vector<double> x; // expected, as parts of the plot's width from its left
    };
    // Four years, a margin of a twentieth of them either side: 1/22, 6/22, 11/22 ...
    const Case cases[] = {
        {"yearly", yearly(5), {1 / 22.0, 6 / 22.0, 11 / 22.0, 16 / 22.0, 21 / 22.0}},
        {"a single run in the middle", {{0, 0.0012}}, {0.5}},
        {"a run and its verification at one time, in the middle", {{0, 0.0012}, {0, 0.0012}}, {0.5, 0.5}},
        {"by their time, not their order", {{0, 0.0012}, {20, 0.0012}, {400, 0.0012}},
         {1 / 22.0, (1 + 20 / 20.0) / 22.0, 21 / 22.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const records::Drift drift = runsAt(c.runs);
        const TimeSpan span = timeSpanOf(drift.runs);
        // Stops the case here if the table is short of a position, since the loop indexes both
        // lists by the same i.
        ASSERT_EQ(drift.runs.size(), c.x.size());
        for (size_t i = 0; i < c.x.size(); ++i)
            EXPECT_NEAR(timeX(Plot, span, utcSeconds(drift.runs[i].timeUtc)), Plot.left() + c.x[i] * Plot.width(), 1)
                << "run " << i;
    }
}

TEST(DriftChartTime, DatesNeverOverlapAndTheNewestIsAlwaysShown)
{
    // The image is never drawn on; it is the paint device whose resolution the metrics use. With
    // the font size in pixels, label widths do not follow the screen's DPI.
    QImage image(10, 10, QImage::Format_RGB32);
    QFont font;
    font.setPixelSize(14);
    const QFontMetricsF metrics(font, &image);
    std::vector<SampleRun> monthly;
    // 36 runs in 300 pixels leave about 8 pixels each, far less than a ten character date needs,
    // so some labels have to be dropped.
    for (int i = 0; i < 36; ++i)
        monthly.push_back({30 * i, 0.0012});
    struct Case {
        const char *what;
        std::vector<SampleRun> runs;
        double width;
        size_t shown; // labels expected; 0: fewer than the runs
    };
    const Case cases[] = {
        {"five years, room for all", yearly(5), 600, 5},
        {"three years monthly in a small plot", monthly, 300, 0},
        {"two runs on one day", {{0, 0.0012}, {0, 0.0012}}, 600, 1},
        {"a single run", {{0, 0.0012}}, 600, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF plot(50, 20, c.width, 200);
        const records::Drift drift = runsAt(c.runs);
        const auto labels = dateLabels(plot, timeSpanOf(drift.runs), drift.runs, metrics);
        // How many monthly labels fit depends on the installed font, so that case asks only for
        // fewer labels than runs.
        if (c.shown)
            EXPECT_EQ(labels.size(), c.shown);
        else
            EXPECT_LT(labels.size(), drift.runs.size());
        // Calling back() on an empty vector is undefined, so the test must stop here before the
        // newest label is read.
        ASSERT_FALSE(labels.empty());
        // Labels are expected in run order with the newest last. For two runs on one day the
        // single label must belong to the second run, index 1.
        EXPECT_EQ(labels.back().run, drift.runs.size() - 1);
        EXPECT_EQ(labels.back().text.toStdString(), drift.runs.back().timeUtc.substr(0, 10));
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_GE(labels[i].box.left(), plot.left()) << i;
            EXPECT_LE(labels[i].box.right(), plot.right()) << i;
            EXPECT_GE(labels[i].box.top(), plot.bottom()) << i;
            // Each pair is compared once. Boxes that merely touch along an edge do not count as
            // intersecting.
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(labels[i].box.intersects(labels[j].box)) << i << " and " << j;
        }
    }
}

// A limit changes midway between two runs: the runs at 6/22 and 11/22 differ, so the step lies at
// 8.5/22, and likewise 18.5/22 between 16/22 and 21/22. Neighbouring runs of equal limit share one
// step, and the outer steps reach the plot's edges.
TEST(DriftChartBand, EachRunStandsInItsOwnLimit)
{
    struct Case {
        const char *what;
        std::vector<SampleRun> runs;
        std::vector<LimitStep> steps; // left and right as parts of the plot's width, limit in mV
    };
    const Case cases[] = {
        {"one limit throughout", yearly(3), {{0, 1, 1.2}}},
        {"widened, narrowed again",
         {{0, 0.0012}, {365, 0.0012}, {730, 0.002}, {1095, 0.002}, {1460, 0.0012}},
         {{0, 8.5 / 22, 1.2}, {8.5 / 22, 18.5 / 22, 2}, {18.5 / 22, 1, 1.2}}},
        {"a single run", {{0, 0.0005}}, {{0, 1, 0.5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const records::Drift drift = runsAt(c.runs);
        // The factor 1000 turns the limits from volts into the millivolts of the table.
        const auto steps = limitSteps(Plot, timeSpanOf(drift.runs), drift.runs, 1000);
        ASSERT_EQ(steps.size(), c.steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_NEAR(steps[i].left, Plot.left() + c.steps[i].left * Plot.width(), 1) << i;
            EXPECT_NEAR(steps[i].right, Plot.left() + c.steps[i].right * Plot.width(), 1) << i;
            EXPECT_DOUBLE_EQ(steps[i].limit, c.steps[i].limit) << i;
        }
    }
    // Without runs both the time span and the steps must still be callable, and no band results.
    EXPECT_TRUE(limitSteps(Plot, timeSpanOf({}), {}, 1000).empty());
}

// Each channel counts by its newest measured point, taking the larger of its two errors without
// sign, over the limit of that point's own run. With limits of 1.2 and 4 mV, 1.0 mV in the first
// run is 0.83 of its limit and beats 2.0 mV in the second, which is 0.5.
TEST(DriftChartChannels, TheWorstIsTheNearestItsLimitNow)
{
    using Points = std::vector<records::DriftPoint>;
    struct Case {
        const char *what;
        std::vector<SampleRun> runs;
        std::map<int, Points> channels;
        // Empty when no channel has a measured error, so callers must be ready for no answer.
        std::optional<int> worst;
    };
    const Case cases[] = {
        {"the largest newest error", yearly(2),
         {{0, Points{{0, 0.0001, 0.0001}, {1, 0.0002, -0.0003}}}, {1, Points{{0, 0, 0}, {1, -0.0009, 0}}}}, 1},
        {"failed once and adjusted since counts less than one drifting now", yearly(2),
         {{0, Points{{0, 0.0030, 0}, {1, 0.0001, 0}}}, {1, Points{{0, 0, 0}, {1, 0.0008, 0}}}}, 1},
        {"as a part of each run's limit", {{0, 0.0012}, {365, 0.004}},
         {{0, Points{{0, 0.0010, 0}}}, {1, Points{{0, 0, 0}, {1, 0.0020, 0}}}}, 0},
        {"a newest run that missed the channel leaves the run before", yearly(2),
         {{0, Points{{0, 0.0011, std::nullopt}, {1, std::nullopt, std::nullopt}}}, {1, Points{{0, 0, 0}, {1, 0.0005, 0}}}},
         0},
        {"nothing measured", yearly(1), {{0, Points{{0, std::nullopt, std::nullopt}}}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        records::Drift drift = runsAt(c.runs);
        drift.channels = c.channels;
        EXPECT_EQ(worstChannel(drift), c.worst);
    }
}

TEST(DriftChartLayout, TheAxisFitsWhatIsShownAndTheLegendFitsTheWidth)
{
    records::Drift drift = drifting();
    // One point, for run 4 alone: a channel need not have a point for every run, and the index in
    // the point says which run it belongs to.
    drift.channels[9] = {{4, 0.020, -0.004}}; // 20 mV off, once
    QImage image(10, 10, QImage::Format_RGB32);
    QFont font;
    font.setPixelSize(14);

    auto layout = layoutDriftChart(QRectF(0, 0, 800, 450), drift, 5, 3, font, &image);
    EXPECT_DOUBLE_EQ(layout.axis.limit, 2) << "channel 3's 1.4 mV and the 1.2 mV limit, not channel 9's 20 mV";
    EXPECT_DOUBLE_EQ(layout.axis.step, 0.5);
    EXPECT_EQ(layout.strong, 3);
    EXPECT_EQ(layout.unit, "mV");

    // Channel 9's 20 mV is beyond four limits (4.8 mV): the axis stops there, in a round step,
    // and the point sits on its edge.
    layout = layoutDriftChart(QRectF(0, 0, 800, 450), drift, 5, AllChannels, font, &image);
    EXPECT_DOUBLE_EQ(layout.axis.limit, 6);
    ASSERT_EQ(layout.legend[3].kind, DriftLegendEntry::OnEdge);
    EXPECT_EQ(layout.legend[3].text, QString::fromUtf8("Past \u00b16 mV: on the edge"));
    // With all channels shown the emphasis goes to the worst: channel 9 is at about 17 times its
    // limit, channel 3 at 1.4/1.2 = 1.17. With one channel chosen, as above, it is that channel.
    EXPECT_EQ(layout.strong, 9);
    // The unit follows the range asked for, not the ranges listed in the drift, which still holds
    // 5 alone.
    EXPECT_EQ(layoutDriftChart(QRectF(0, 0, 800, 450), drift, 6, 3, font, &image).unit, QString::fromUtf8("\u00b5A"));

    records::Drift single = runsAt(yearly(2));
    single.channels[4] = {{0, 0.0001, 0}, {1, 0.0002, 0}};
    layout = layoutDriftChart(QRectF(0, 0, 800, 450), single, 5, AllChannels, font, &image);
    EXPECT_EQ(layout.title, "Channel 4 on +/-10V") << "a card's only channel is shown alone";
    EXPECT_EQ(layout.legend.back().kind, DriftLegendEntry::LimitBand) << "with no other channels to explain";

    // Narrow: the legend wraps into rows and stays clear of the plot.
    const QRectF narrow(0, 0, 300, 400);
    layout = layoutDriftChart(narrow, drift, 5, AllChannels, font, &image);
    ASSERT_EQ(layout.legend.size(), 6u) << "with the errors on the axis' edge";
    // A last entry lower than the first proves that the legend really wrapped at this width;
    // otherwise the checks below would say nothing about rows.
    EXPECT_GT(layout.legend.back().box.top(), layout.legend.front().box.top());
    for (size_t i = 0; i < layout.legend.size(); ++i) {
        EXPECT_LE(layout.legend[i].box.right(), narrow.right()) << layout.legend[i].text.toStdString();
        EXPECT_LE(layout.legend[i].box.bottom(), layout.plot.top());
        for (size_t j = i + 1; j < layout.legend.size(); ++j)
            EXPECT_FALSE(layout.legend[i].box.intersects(layout.legend[j].box)) << i << " and " << j;
    }
}

TEST(DriftChartDrawing, MarksBeyondTheLimitInTheFailColourInsideTheBandOfTheirRun)
{
    records::Drift drift = drifting();
    drift.runs[4].limit = 0.002; // widened for the last run: its band is higher
    QImage image(800, 450, QImage::Format_RGB32);
    // Gray is a starting colour the chart should cover; the last check reads a corner pixel to see
    // that the background was painted.
    image.fill(Qt::gray);
    QPainter painter(&image);
    QFont font = painter.font();
    // The font goes into the painter because the layout computed below is given the same one.
    // Another size could move the plot, and the sampled points would miss the drawn marks.
    font.setPixelSize(14);
    painter.setFont(font);
    // Must be set before both the drawing and the layout, as the two have to see the same errors
    // to agree on the axis.
    drift.channels[3][4].minScaleError = 0.0025; // beyond even the wider limit
    drawDriftChart(painter, image.rect(), drift, 5, 3);
    const auto layout = layoutDriftChart(image.rect(), drift, 5, 3, font, &image);
    // The painter is ended before pixels are read, so that the drawing is complete in the image.
    painter.end();
    auto pixel = [&](QPointF at) { return image.pixel(at.toPoint()); };
    // A point part of the way from one run to the next, at a given error in volts. The band
    // changes at the midpoint, so 0.4 after run 0 is still in that run's limit, while 0.7 after
    // run 3 is already in run 4's.
    auto between = [&](size_t run, double part, double error) {
        const QPointF a = driftMarkAt(layout, run, error), b = driftMarkAt(layout, run + 1, error);
        return a + (b - a) * part;
    };

    EXPECT_TRUE(isRed(pixel(driftMarkAt(layout, 4, 0.0025)))) << std::hex << pixel(driftMarkAt(layout, 4, 0.0025));
    // Run 2 has 0.2 + 2 * 0.3 = 0.8 mV at minimum scale, under its 1.2 mV limit.
    EXPECT_EQ(pixel(driftMarkAt(layout, 2, 0.0008)), autocal::MarkInsideColor.rgb()) << "within the limit";
    // Under the zero line, away from every line and mark: the band of 1.2 mV, and of 2 mV in the last run.
    EXPECT_EQ(pixel(between(0, 0.4, -0.0009)), autocal::LimitBandFill.rgb());
    EXPECT_EQ(pixel(between(0, 0.4, -0.0015)), QColor(Qt::white).rgb()) << "beyond 1.2 mV";
    EXPECT_EQ(pixel(between(3, 0.7, -0.0015)), autocal::LimitBandFill.rgb()) << "the last run's 2 mV";
    EXPECT_NE(image.pixel(2, 2), QColor(Qt::gray).rgb());
}

TEST(DriftChartDrawing, SaysWhenThereIsNothingToChart)
{
    struct Case {
        const char *what;
        records::Drift drift;
        int channel;
    };
    records::Drift emptyRange;
    emptyRange.ranges = {6};
    const Case cases[] = {{"no run on the range", emptyRange, AllChannels},
                          {"a channel the runs did not have", drifting(), 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QImage image(600, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        drawDriftChart(painter, image.rect(), c.drift, 5, c.channel);
        painter.end();
        int dark = 0, band = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Counts dark pixels within 15 rows of the middle of the 300 pixel high image,
                // where the message is expected. Each comparison adds 0 or 1.
                dark += qGray(image.pixel(x, y)) < 100 && std::abs(y - 150) < 15;
                // Searches the whole image for the exact band colour; one such pixel would mean
                // that a chart was drawn behind the message.
                band += image.pixel(x, y) == autocal::LimitBandFill.rgb();
            }
        EXPECT_GT(dark, 20) << "a line of text in the middle";
        EXPECT_EQ(band, 0) << "and no chart";
    }
}

// The chosen channel survives a new drift and a change of range as long as the new drift has it.
// The last drift has no channels at all, so the view falls back to showing all of them.
TEST(DriftChartView, KeepsTheChannelShownWhileTheDriftHasIt)
{
    DriftChartView view;
    view.setDrift(drifting(), 5);
    EXPECT_EQ(view.shownChannel(), AllChannels);
    view.showChannel(7);
    view.setDrift(drifting(), 6);
    EXPECT_EQ(view.shownChannel(), 7);
    view.setDrift(runsAt(yearly(1)), 0);
    EXPECT_EQ(view.shownChannel(), AllChannels) << "channel 7 is not in that drift";
}
