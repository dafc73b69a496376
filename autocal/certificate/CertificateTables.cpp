// The certificate's tables: results per channel and the uncertainty budget.
#include "CertificateParts.h"

#include "Conformity.h"
#include "Ranges.h"
#include "ScalePoints.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace autocal {
namespace {

const QColor RuleGrey(0xc8, 0xc8, 0xc8);
// The en dash that the note under the results table explains as "not measured".
const QString NotMeasured = QStringLiteral("\u2013");

// A table drawn row by row: column widths as shares of the page, numbers right-aligned, the
// first and last columns centred.
class Table {
public:
    // The row height is 1.35 font lines, measured on the painter's device so that it is in the
    // page's own units. The widths of each table here add up to 1, which makes it span the body
    // exactly.
    Table(CertificatePages &pages, std::vector<double> widths, double points)
        : pages_(pages), widths_(std::move(widths)), points_(points)
        , row_(QFontMetricsF(certificateFont(points), pages.painter().device()).height() * 1.35)
    {
    }
    double rowHeight() const { return row_; }

    // cells[i] spans spans[i] columns (1 when spans is empty); colours per cell, black by default.
    void row(double y, const QStringList &cells, bool bold, const std::vector<int> &spans = {},
             const std::vector<QColor> &colours = {}, Qt::Alignment align = {})
    {
        // Only draws at y and leaves the cursor alone, so the caller must have taken the room
        // before.
        QPainter &p = pages_.painter();
        const QRectF body = pages_.body();
        double x = body.left();
        // Runs on across the cells, as a cell may cover several columns. The spans may add up to
        // at most the number of widths, since column indexes them directly.
        size_t column = 0;
        for (int i = 0; i < cells.size(); ++i) {
            const int span = spans.empty() ? 1 : spans[static_cast<size_t>(i)];
            double w = 0;
            for (int k = 0; k < span; ++k)
                w += body.width() * widths_[column++];
            p.setFont(certificateFont(points_, bold));
            p.setPen(static_cast<size_t>(i) < colours.size() ? colours[static_cast<size_t>(i)] : QColor(Qt::black));
            const bool words = i == 0 || i == cells.size() - 1; // the channel and the verdict
            // A given alignment applies to the whole row, as in the grouped headings; without one
            // the flags are zero and the position of the cell decides.
            const Qt::Alignment where = align ? align : (words ? Qt::AlignHCenter : Qt::AlignRight);
            // The cell is inset by 0.15 of the row height on either side, so that right-aligned
            // figures keep clear of the next column.
            p.drawText(QRectF(x + row_ * 0.15, y, w - row_ * 0.3, row_), where | Qt::AlignVCenter, cells[i]);
            x += w;
        }
    }
    void rule(double y, bool heavy)
    {
        QPainter &p = pages_.painter();
        const QRectF body = pages_.body();
        // At 300 dots per inch the heavy line is 2 dots wide and the light one 1.
        p.setPen(heavy ? QPen(Qt::black, CertificateResolution / 150.0) : QPen(RuleGrey, CertificateResolution / 300.0));
        p.drawLine(QPointF(body.left(), y), QPointF(body.right(), y));
    }

private:
    CertificatePages &pages_;
    std::vector<double> widths_;
    double points_;
    double row_;
};

// An error with a mark after it when it does not pass: "*" fails, "?" indeterminate.
QString errorText(const std::optional<double> &error, Verdict verdict)
{
    if (!error)
        return NotMeasured;
    const QString text = smallValue(*error);
    // A pass, or a step not run, gets two spaces where the others have a space and a mark.
    return verdict == Verdict::Fail ? text + QStringLiteral(" *")
           : verdict == Verdict::Indeterminate ? text + QStringLiteral(" ?")
                                               : text + QStringLiteral("  ");
}

QString uncertaintyText(const std::optional<double> &u)
{
    return u ? smallValue(*u) : NotMeasured;
}

QString trimsText(const ChannelResult &c)
{
    // A dash alone when neither end has a trim; with one missing, that side shows the dash, as in
    // "512 / –".
    if (!c.minScale.trim && !c.fullScale.trim)
        return NotMeasured;
    const auto one = [](const std::optional<int> &trim) { return trim ? QString::number(*trim) : NotMeasured; };
    return one(c.minScale.trim) + QStringLiteral(" / ") + one(c.fullScale.trim);
}

// A budget's accuracy, "VOLT:10=35+5 (the certificate of SN X)", as its column shows it,
// "35 + 5" (ppm of the reading + ppm of the range), and where it came from, said once under
// the table: the whole text would not fit the column.
struct AccuracyCell {
    QString figures;
    QString source;
};

AccuracyCell accuracyCell(const std::string &accuracy)
{
    QString text = QString::fromStdString(accuracy);
    AccuracyCell cell;
    // Only a text ending in a bracket is split, and " (" and the last ")" are dropped from the
    // source. The first " (" counts, so brackets within the source stay in it: "35+5 (a (b))"
    // gives the source "a (b)".
    if (const qsizetype open = text.indexOf(QStringLiteral(" (")); open >= 0 && text.endsWith(QLatin1Char(')'))) {
        cell.source = text.mid(open + 2, text.size() - open - 3);
        text.truncate(open);
    }
    // What precedes the equals sign is left out, so VOLT:10=35+5 becomes 35 + 5. A text without
    // one is shown whole.
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    cell.figures = equals >= 0 ? text.mid(equals + 1).replace(QLatin1Char('+'), QStringLiteral(" + ")) : text;
    return cell;
}

// More digits than the results: the contributions are a fraction of U.
QString contribution(double value) { return QString::number(std::round(value * 1e7) / 1e4 + 0.0, 'f', 4); }

// Effective degrees of freedom as k was looked up with them: whole, truncated; from 1000 on k
// differs from 2 by less than 0.003. Older records have none.
QString freedomText(const std::optional<double> &freedom)
{
    if (!freedom)
        return QStringLiteral("\u2013");
    // Tested before the comparison with 1000, which infinity would also meet and then print as ">
    // 999".
    if (!std::isfinite(*freedom))
        return QStringLiteral("\u221E");
    if (*freedom >= 1000)
        return QStringLiteral("> 999");
    // 12.9 prints as 12, and 999.9 as 999, so this branch does not reach 1000.
    return QString::number(std::floor(*freedom), 'f', 0);
}

} // namespace

QColor verdictColour(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass: return PassColour;
    case Verdict::Fail: return FailColour;
    case Verdict::Indeterminate: return IndeterminateColour;
    case Verdict::NotRun: return Qt::black;
    }
    // For a value that no case names; leaving out a default lets the compiler warn when an
    // enumerator has no case.
    return Qt::black;
}

QString smallUnit(const RunResult &result)
{
    return cardmodel::rangeEnds(result.spec.range).current ? QStringLiteral("\u00b5A") : QStringLiteral("mV");
}

// The tables' unit is a thousandth of V or mA, so rounding to a millionth leaves three decimals:
// 0.0012346 V is 1234.6 millionths, rounds to 1235 and prints as 1.235.
QString smallValue(double value)
{
    // Adding 0.0 turns a rounded -0 into 0, so a tiny negative error does not print as "-0.000".
    return QString::number(std::round(value * 1e6) / 1000 + 0.0, 'f', 3);
}

namespace {

// The table of a run at the ends only: a row per channel, each end's errors side by side.
void drawEndsTable(CertificatePages &pages, const RunResult &r)
{
    Table table(pages, {0.075, 0.095, 0.07, 0.095, 0.07, 0.095, 0.07, 0.095, 0.07, 0.115, 0.15}, 8.5);
    const double row = table.rowHeight();
    const QString unit = smallUnit(r);
    const QString error = QStringLiteral("error [%1]").arg(unit);
    const QString u = QStringLiteral("U [%1]").arg(unit);
    // The three heading rows are taken as one block and so stay on one page.
    double y = pages.take(row * 3);
    // Left empty on purpose: row paints a cell black when the list has no colour for it.
    const std::vector<QColor> black;
    // Five cells over eleven columns: a group covers two ends with an error and a U each, which
    // makes 4.
    table.row(y, {QString(), QStringLiteral("As found"), QString::fromStdString(asLeftHeading(r)), QString(), QString()}, true,
              {1, 4, 4, 1, 1}, black, Qt::AlignHCenter);
    table.row(y + row,
              {QStringLiteral("Channel"), QStringLiteral("minimum scale"), QStringLiteral("full scale"),
               QStringLiteral("minimum scale"), QStringLiteral("full scale"), QStringLiteral("Trims"),
               QStringLiteral("Verdict")},
              true, {1, 2, 2, 2, 2, 1, 1}, black, Qt::AlignHCenter);
    // No alignment is given, so the units stand right-aligned over the figures they head.
    table.row(y + 2 * row, {QString(), error, u, error, u, error, u, error, u, QStringLiteral("min. / full"), QString()},
              true);
    table.rule(y + 3 * row, true);
    const double limit = r.limit.value;
    for (const ChannelResult &c : r.channels) {
        // Taken one row at a time, so the table can go on to the next page between channels.
        y = pages.take(row);
        // These verdicts decide only the marks after the errors; the label and colour in the last
        // column come from the channel's own verdict.
        const Verdict foundMin = stepVerdict(c.minScale.asFoundVerdict, c.minScale.asFoundError, limit);
        const Verdict foundFull = stepVerdict(c.fullScale.asFoundVerdict, c.fullScale.asFoundError, limit);
        const Verdict leftMin = stepVerdict(c.minScale.asLeftVerdict, c.minScale.asLeftError, limit);
        const Verdict leftFull = stepVerdict(c.fullScale.asLeftVerdict, c.fullScale.asLeftError, limit);
        std::vector<QColor> colours(11, Qt::black);
        colours[10] = verdictColour(c.verdict);
        table.row(y,
                  {QString::number(c.channel), errorText(c.minScale.asFoundError, foundMin),
                   uncertaintyText(c.minScale.asFoundUncertainty), errorText(c.fullScale.asFoundError, foundFull),
                   uncertaintyText(c.fullScale.asFoundUncertainty), errorText(c.minScale.asLeftError, leftMin),
                   uncertaintyText(c.minScale.asLeftUncertainty), errorText(c.fullScale.asLeftError, leftFull),
                   uncertaintyText(c.fullScale.asLeftUncertainty), trimsText(c), QString::fromStdString(verdictLabel(c.verdict))},
                  false, {}, colours);
        table.rule(y + row, false);
    }
}

// The table of a run at more points: a row per point of each channel, from minimum to full
// scale, each labelled with its nominal value; the trims on the ends' rows, the channel's
// verdict on its first.
void drawPointsTable(CertificatePages &pages, const RunResult &r)
{
    Table table(pages, {0.09, 0.14, 0.13, 0.10, 0.13, 0.10, 0.13, 0.18}, 8.5);
    const double row = table.rowHeight();
    const QString unit = smallUnit(r);
    const QString error = QStringLiteral("error [%1]").arg(unit);
    const QString u = QStringLiteral("U [%1]").arg(unit);
    const QString rangeUnit = QString::fromStdString(cardmodel::rangeUnit(r.spec.range));
    double y = pages.take(row * 2);
    const std::vector<QColor> black;
    table.row(y, {QString(), QString(), QStringLiteral("As found"), QString::fromStdString(asLeftHeading(r)), QString(),
                  QString()},
              true, {1, 1, 2, 2, 1, 1}, black, Qt::AlignHCenter);
    table.row(y + row,
              {QStringLiteral("Channel"), QStringLiteral("Point [%1]").arg(rangeUnit), error, u, error, u,
               QStringLiteral("Trim"), QStringLiteral("Verdict")},
              true);
    table.rule(y + 2 * row, true);
    const double limit = r.limit.value;
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(r.spec.range);
    for (const ChannelResult &c : r.channels) {
        struct Line {
            double nominal;
            const StepResult *step;
        };
        // The lines point into the channel, which outlives them, so no step result is copied.
        // Intermediate points are not sorted here but keep the order of the record.
        std::vector<Line> lines{{ends.minimum, &c.minScale}};
        for (const IntermediatePoint &point : c.intermediate)
            lines.push_back({point.nominal, &point.result});
        lines.push_back({ends.maximum, &c.fullScale});
        // A channel's rows stay together on one page.
        y = pages.take(row * static_cast<double>(lines.size()));
        for (size_t i = 0; i < lines.size(); ++i) {
            const StepResult &step = *lines[i].step;
            const bool first = i == 0;
            // Only the ends have a trim to show: with four lines, i = 0 and i = 3 get the trim or
            // a dash, and i = 1 and i = 2 an empty cell.
            const bool end = first || i + 1 == lines.size();
            std::vector<QColor> colours(8, Qt::black);
            colours[7] = verdictColour(c.verdict);
            const double at = y + row * static_cast<double>(i);
            // The unit is removed from the nominal text because the column heading has it already:
            // in a range in V, "2.5 V" would become "2.5".
            table.row(at,
                      {first ? QString::number(c.channel) : QString(),
                       QString::fromStdString(nominalText(lines[i].nominal, r.spec.range)).remove(QLatin1Char(' ') + rangeUnit),
                       errorText(step.asFoundError, stepVerdict(step.asFoundVerdict, step.asFoundError, limit)),
                       uncertaintyText(step.asFoundUncertainty),
                       errorText(step.asLeftError, stepVerdict(step.asLeftVerdict, step.asLeftError, limit)),
                       uncertaintyText(step.asLeftUncertainty),
                       end ? (step.trim ? QString::number(*step.trim) : NotMeasured) : QString(),
                       first ? QString::fromStdString(verdictLabel(c.verdict)) : QString()},
                      false, {}, colours);
        }
        table.rule(y + row * static_cast<double>(lines.size()), false);
    }
}

} // namespace

void drawResultsTable(CertificatePages &pages, const RunResult &r)
{
    // Two points are the ends themselves; from three on there is something between them, and the
    // same test adds the sentence about those points to the note.
    const bool between = r.spec.points > 2;
    if (between)
        drawPointsTable(pages, r);
    else
        drawEndsTable(pages, r);
    const QString k = QString::fromStdString(coverageText(r));
    const QString points =
        between ? QStringLiteral(" Points between the ends lie evenly spaced in output words between the trims and are "
                                 "judged against the straight line the trims set; the trims are set at the ends only.")
                : QString();
    // Both values go in with a single arg call, so nothing in the first can be taken for the
    // second's marker. The "95 %" stays as it is, since a marker needs a digit right after the
    // percent sign.
    drawParagraph(pages,
                  QStringLiteral("Errors are the mean reading minus the target. U is the expanded uncertainty of the "
                                 "error for a coverage probability of about 95 % (%1). * does not conform to the test "
                                 "limit, ? indeterminate; \u2013 not measured. Trims are the stored trim field values.%2")
                      .arg(k, points),
                  certificateFont(8), Qt::black);
}

void drawBudgetTable(CertificatePages &pages, const RunResult &r)
{
    // Checked before the title is drawn, which would otherwise stand over an empty table.
    if (r.budgets.empty())
        return;
    const QString unit = smallUnit(r);
    const QString rangeUnit = QString::fromStdString(cardmodel::rangeUnit(r.spec.range));
    drawParagraph(pages,
                  QStringLiteral("Uncertainty budget of the range (standard uncertainties in %1, combined by root sum "
                                 "of squares; the largest U among the channels at each point)")
                      .arg(unit),
                  certificateFont(9.5, true), Qt::black);
    Table table(pages, {0.08, 0.10, 0.14, 0.09, 0.08, 0.08, 0.10, 0.10, 0.06, 0.05, 0.12}, 8);
    const double row = table.rowHeight();
    double y = pages.take(row);
    table.row(y,
              {QStringLiteral("Point [%1]").arg(rangeUnit), QStringLiteral("Meter range"), QStringLiteral("Accuracy [ppm]"),
               QStringLiteral("u accuracy"), QStringLiteral("Readings"), QStringLiteral("u Type A"),
               QStringLiteral("u resolution"), QStringLiteral("u combined"), QStringLiteral("\u03BDeff"), QStringLiteral("k"),
               QStringLiteral("U [%1]").arg(unit)},
              true);
    table.rule(y + row, true);
    QStringList sources;
    for (const UncertaintyBudget &b : r.budgets) {
        const AccuracyCell accuracy = accuracyCell(b.accuracy);
        // A source is noted once, in the order first met: three budgets citing the same
        // certificate give a single entry.
        if (!accuracy.source.isEmpty() && !sources.contains(accuracy.source))
            sources << accuracy.source;
        y = pages.take(row);
        // The contributions have four decimals and U three, all in the small unit, while the
        // target and the meter range stay in the range's own unit.
        table.row(y,
                  {QString::number(b.target, 'g', 6), QStringLiteral("%1 %2").arg(QString::number(b.meterRange, 'g', 6), rangeUnit),
                   accuracy.figures, contribution(b.fromAccuracy), QString::number(b.readings),
                   contribution(b.typeA), contribution(b.resolution), contribution(b.combined),
                   freedomText(b.effectiveDegreesOfFreedom), QString::number(b.coverageFactor, 'f', 2), smallValue(b.expanded)},
                  false);
        table.rule(y + row, false);
    }
    // skip moves the cursor without turning the page; the take within drawParagraph does that when
    // the note no longer fits.
    pages.skip(row * 0.2);
    QString note = QStringLiteral("Accuracy of the meter in ppm of the reading + ppm of the meter range");
    // Sources are named only when an accuracy text gave one in brackets; the full stop is added
    // afterwards in both cases.
    if (!sources.isEmpty())
        note += QStringLiteral(", from ") + sources.join(QStringLiteral("; "));
    drawParagraph(pages, note + QLatin1Char('.'), certificateFont(8), Qt::black);
    pages.skip(row * 0.3);
}

void drawParagraph(CertificatePages &pages, const QString &text, const QFont &font, const QColor &colour)
{
    QPainter &p = pages.painter();
    // The font must be set before boundingRect, which measures with the painter's current one.
    // Font and pen survive a page turn in take, because decorate saves and restores the painter.
    p.setFont(font);
    p.setPen(colour);
    const QRectF body = pages.body();
    const QRectF bounds =
        p.boundingRect(QRectF(body.left(), 0, body.width(), body.height()), Qt::TextWordWrap | Qt::AlignLeft, text);
    // Taken in one piece, so a paragraph is not split between pages. The extra 15 % is the gap
    // below it: 100 dots of text move the cursor by 115.
    const double y = pages.take(bounds.height() * 1.15);
    p.drawText(QRectF(pages.body().left(), y, body.width(), bounds.height()), Qt::TextWordWrap | Qt::AlignLeft, text);
}

} // namespace autocal
