/*
 * Draws the record of one run onto A4 pages of a PDF held in memory, then hands the finished bytes
 * to writeFileDurably in a single step. The drawing functions run from the top of the certificate
 * to its bottom and share one PageCursor, whose position carries the layout from one to the next:
 * each takes a strip of some height and draws at the top it gets back. Since take may start a new
 * page, drawing must stay with the strip taken last. The painter's font and pen also carry over
 * between functions, so text drawing sets both first.
 */
#include "Certificate.h"

#include "DurableFile.h"
#include "ErrorChart.h"
#include "HexText.h"
#include "PrintingApplication.h"
#include "Ranges.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace autocal {
namespace {

// The writer's resolution and the page rectangle must both use this value, or the rectangle would
// not match the coordinates the painter draws in. At 300, A4's 210 mm less 36 mm of margins comes
// to about 2055 units.
constexpr int Resolution = 300;   // dots per inch of the page's coordinates
// drawChart leaves this much free below the chart and drawSignature takes it, so both must read
// the same constant.
constexpr double SignatureLines = 3; // height of the signature line [text lines]
const QColor PassColour(0x2e, 0x7d, 0x32);
const QColor FailColour(0xc6, 0x28, 0x28);

QString q(const std::string &text) { return QString::fromStdString(text); }

// "0-7, 9, 12-13"
QString channelList(const std::vector<int> &channels)
{
    QStringList parts;
    // Each pass takes one run of consecutive numbers: i is its first index, j its last, and the
    // next pass starts at j + 1. For {0, 1, 2, 5} the first pass stops at j = 2 and adds "0-2",
    // the second adds "5". Runs are found only in ascending order; an empty list gives an empty
    // text.
    for (size_t i = 0; i < channels.size();) {
        size_t j = i;
        // The size test comes first so that channels[j + 1] is not read past the end.
        while (j + 1 < channels.size() && channels[j + 1] == channels[j] + 1)
            ++j;
        parts << (j == i ? QString::number(channels[i])
                         : QStringLiteral("%1-%2").arg(channels[i]).arg(channels[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QString verdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass: return QStringLiteral("PASS");
    case Verdict::Fail: return QStringLiteral("FAIL");
    case Verdict::Indeterminate: return QStringLiteral("INDETERMINATE");
    case Verdict::NotRun: return QStringLiteral("NOT RUN");
    }
    // Reached only by a value outside the enumeration, which then prints as nothing. Leaving out a
    // default label lets the compiler warn when a new Verdict has no word here.
    return {};
}

// Indeterminate and NotRun both come out black, so that the colour claims neither a pass nor a
// failure for them.
QColor verdictColour(Verdict verdict)
{
    return verdict == Verdict::Pass ? PassColour : verdict == Verdict::Fail ? FailColour : QColor(Qt::black);
}

// Lays the page out from top to bottom, starting a new page when something does not fit.
class PageCursor {
public:
    PageCursor(QPdfWriter &writer, QPainter &painter)
        : writer_(writer), painter_(painter), page_(writer.pageLayout().paintRectPixels(Resolution))
    {
        // paintRectPixels places the area inside the margins relative to the sheet, but the
        // painter's origin already lies at that area's corner. Without the move the 18 mm left
        // margin, about 213 units, would be added twice.
        page_.moveTo(0, 0);
        y_ = page_.top();
    }
    const QRectF &page() const { return page_; }
    double y() const { return y_; }
    // Room for height below the cursor, on a new page when needed; returns its top.
    double take(double height)
    {
        // A break needs both conditions: the strip does not fit, and the cursor has left the top
        // of the page. Without the second, a strip taller than a page would leave an empty page
        // behind it; as it is, such a strip runs past the bottom. On a page 1000 high with y_ at
        // 950, a strip of 100 starts a new page, returns 0 and leaves y_ at 100.
        if (y_ + height > page_.bottom() && y_ > page_.top()) {
            writer_.newPage();
            y_ = page_.top();
        }
        const double top = y_;
        y_ += height;
        return top;
    }
    // Does not break the page itself, so y_ may end up below the bottom; the next take then starts
    // the new page.
    void skip(double height) { y_ += height; }
    QPainter &painter() { return painter_; }

private:
    // Neither reference is owned, and both objects must outlive the cursor. The painter must be
    // active on this same writer, because newPage goes to the writer while drawing goes through
    // the painter.
    QPdfWriter &writer_;
    QPainter &painter_;
    QRectF page_;
    double y_ = 0;
};

// The size is in points, so heights have to be measured against the painter's device to come out
// in page units; this is why the callers give p.device() to QFontMetricsF. Strip heights follow
// from these measurements, so the layout adapts if Qt substitutes another family.
QFont font(double points, bool bold = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void drawHeader(PageCursor &cursor, const Record &record)
{
    QPainter &p = cursor.painter();
    const RunResult &r = record.result;
    const QRectF page = cursor.page();

    p.setFont(font(18, true));
    const double titleHeight = QFontMetricsF(p.font(), p.device()).height();
    const double top = cursor.take(titleHeight);
    p.setPen(Qt::black);
    p.drawText(QRectF(page.left(), top, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               r.spec.verifyOnly ? QStringLiteral("Verification certificate") : QStringLiteral("Calibration certificate"));

    // The verdict in large type at the top right, where the eye lands first.
    p.setFont(font(34, true));
    p.setPen(verdictColour(r.verdict));
    // The verdict starts at the title's top and takes no strip of its own, so it stands beside the
    // title instead of under it.
    const double verdictHeight = QFontMetricsF(p.font(), p.device()).height();
    p.drawText(QRectF(page.left(), top, page.width(), verdictHeight), Qt::AlignRight | Qt::AlignTop,
               verdictWord(r.verdict));
    cursor.skip(titleHeight * 0.6);

    const QString unit = q(cardmodel::rangeUnit(r.spec.range));
    // A thousandth of the range's unit, to go with the factor of 1000 in the Tolerance row: a
    // limit of 0.005 V prints as ±5 mV.
    const QString smallUnit = unit == QLatin1String("mA") ? QStringLiteral("\u00b5A") : QStringLiteral("mV");
    struct Row {
        QString label;
        QString value;
        bool warning = false; // in red, where no one reads past it
    };
    // Card, Range and Meter must stay the first three rows, since the Reference row is inserted at
    // index 3 to follow the meter. The texts use the form of arg that takes several strings at
    // once: it fills all placeholders in one pass, so a "%1" inside a recorded value is not taken
    // for a placeholder.
    QList<Row> rows{
        {QStringLiteral("Card"), QStringLiteral("%1, device %2, card base %3, calibration base %4")
                                     .arg(q(record.info.cardModel), q(cardmodel::hexText(r.spec.deviceId)), q(cardmodel::hexText(r.spec.cardBase)),
                                          q(cardmodel::hexText(r.spec.calBase)))},
        {QStringLiteral("Range"), QStringLiteral("%1, channels %2").arg(q(cardmodel::rangeText(r.spec.range)), channelList(r.spec.channels))},
        {QStringLiteral("Meter"), q(r.meterIdentity)},
        {QStringLiteral("Meter resource"),
         QStringLiteral("%1, %2 power-line %3, %4")
             .arg(q(r.meterResource), QString::number(r.spec.nplc, 'g', 4),
                  r.spec.nplc == 1 ? QStringLiteral("cycle") : QStringLiteral("cycles"),
                  r.spec.scanner ? QStringLiteral("through the scanner") : QStringLiteral("probe moved by hand"))},
        {QStringLiteral("Date"), QStringLiteral("%1 to %2 (UTC)").arg(q(r.startUtc), q(r.endUtc))},
        {QStringLiteral("Operator"), q(record.info.operatorName)},
        {QStringLiteral("Tolerance"),
         QStringLiteral("\u00b1%1 %2 at minimum and full scale").arg(QString::number(r.limit.value * 1000, 'g', 4), smallUnit)},
        {QStringLiteral("Program version"), q(record.info.programVersion)},
    };
    // Beside the meter's identity; records from before the registry of reference meters say
    // nothing of it.
    if (r.meterStanding)
        rows.insert(3, Row{QStringLiteral("Reference"), q(standingText(*r.meterStanding)), !r.meterStanding->traceable});
    const double line = QFontMetricsF(font(10), p.device()).height() * 1.25;
    for (const Row &row : rows) {
        // One strip per row, so a page break can fall between two rows but not between a label and
        // its value.
        const double y = cursor.take(line);
        // Needed for each row, because a warning row before this one has left the pen red.
        p.setPen(Qt::black);
        p.setFont(font(10, true));
        p.drawText(QRectF(page.left(), y, page.width() * 0.22, line), Qt::AlignLeft | Qt::AlignVCenter, row.label);
        p.setFont(font(10, row.warning));
        if (row.warning)
            p.setPen(verdictColour(Verdict::Fail));
        p.drawText(QRectF(page.left() + page.width() * 0.22, y, page.width() * 0.78, line),
                   Qt::AlignLeft | Qt::AlignVCenter, row.value);
    }
    p.setPen(Qt::black);
    cursor.skip(line * 0.8);
}

// Prints an error given in V or mA in thousandths of that unit, rounded to three decimals:
// 0.0012344 is scaled to 1234.4, rounded to 1234 and divided to give "1.234".
QString errorText(const std::optional<double> &error, double tolerance)
{
    if (!error)
        return QStringLiteral("\u2013"); // not measured
    // Adding 0.0 turns a rounded -0 into 0, so a tiny negative error does not print as "-0.000".
    const QString text = QString::number(std::round(*error * 1e6) / 1000 + 0.0, 'f', 3);
    // The star is decided on the unrounded error, so the printed figure can equal the tolerance
    // and still carry one: with a tolerance of 0.005, an error of 0.0050004 prints as "5.000 *".
    // An error exactly at the tolerance gets none.
    return std::abs(*error) <= tolerance ? text : text + QStringLiteral(" *");
}

// Tests whether a trim is present, not its value, so a trim of 0 prints as "0".
QString trimText(const std::optional<int> &trim) { return trim ? QString::number(*trim) : QStringLiteral("\u2013"); }

void drawTable(PageCursor &cursor, const RunResult &r)
{
    QPainter &p = cursor.painter();
    const QRectF page = cursor.page();
    const QString smallUnit = cardmodel::rangeEnds(r.spec.range).current ? QStringLiteral("\u00b5A") : QStringLiteral("mV");
    const QStringList head1{QStringLiteral("Channel"),     QStringLiteral("As found"), QStringLiteral("As found"),
                            QStringLiteral("Trim"),        QStringLiteral("Trim"),     QStringLiteral("As left"),
                            QStringLiteral("As left"),     QStringLiteral("Verdict")};
    const QStringList head2{QString(),
                            QStringLiteral("min. [%1]").arg(smallUnit),
                            QStringLiteral("full [%1]").arg(smallUnit),
                            QStringLiteral("min. scale"),
                            QStringLiteral("full scale"),
                            QStringLiteral("min. [%1]").arg(smallUnit),
                            QStringLiteral("full [%1]").arg(smallUnit),
                            QString()};
    // Shares of the page width that add up to 1.00. Both heading lists and the cells of each
    // channel run in this same order, and drawRow indexes the array by cell, so a new column needs
    // an entry in all of them.
    const double widths[] = {0.10, 0.13, 0.13, 0.12, 0.12, 0.13, 0.13, 0.14};
    const double rowHeight = QFontMetricsF(font(9.5), p.device()).height() * 1.35;
    // The last cell is bold and in lastColour whatever bold says, which is how the verdict gets
    // its colour. The pen is left in that colour, so lines drawn after a row must set their own.
    auto drawRow = [&](double y, const QStringList &cells, bool bold, const QColor &lastColour) {
        double x = page.left();
        for (int i = 0; i < cells.size(); ++i) {
            const double w = page.width() * widths[i];
            p.setFont(font(9.5, bold || i == cells.size() - 1));
            p.setPen(i == cells.size() - 1 ? lastColour : QColor(Qt::black));
            p.drawText(QRectF(x + rowHeight * 0.2, y, w - rowHeight * 0.4, rowHeight),
                       (i == 0 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter, cells[i]);
            x += w;
        }
    };
    // 300 / 150 gives 2 units, about 0.17 mm on paper; the rules between channels use half of
    // that.
    const double pen = Resolution / 150.0;
    // Both heading lines are one strip, so that a page break cannot part them from each other.
    double y = cursor.take(rowHeight * 2);
    drawRow(y, head1, true, Qt::black);
    drawRow(y + rowHeight, head2, true, Qt::black);
    p.setPen(QPen(Qt::black, pen));
    p.drawLine(QPointF(page.left(), y + 2 * rowHeight), QPointF(page.right(), y + 2 * rowHeight));
    for (const ChannelResult &c : r.channels) {
        // Each channel asks for its own strip, so a long table breaks between rows and y must be
        // taken anew every time.
        y = cursor.take(rowHeight);
        drawRow(y,
                {QString::number(c.channel), errorText(c.minScale.asFoundError, r.limit.value),
                 errorText(c.fullScale.asFoundError, r.limit.value), trimText(c.minScale.trim), trimText(c.fullScale.trim),
                 errorText(c.minScale.asLeftError, r.limit.value), errorText(c.fullScale.asLeftError, r.limit.value),
                 verdictWord(c.verdict)},
                false, verdictColour(c.verdict));
        p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), pen / 2));
        p.drawLine(QPointF(page.left(), y + rowHeight), QPointF(page.right(), y + rowHeight));
    }
    p.setFont(font(8.5));
    p.setPen(Qt::black);
    const double noteHeight = QFontMetricsF(p.font(), p.device()).height() * 1.4;
    y = cursor.take(noteHeight);
    p.drawText(QRectF(page.left(), y, page.width(), noteHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Errors are the reading minus the target. * outside the tolerance; \u2013 not measured. "
                              "Trims are the stored trim field values."));
}

// A paragraph that wraps within the page, on the next page when it does not fit here.
void drawParagraph(PageCursor &cursor, const QString &text, const QFont &f, const QColor &colour)
{
    QPainter &p = cursor.painter();
    p.setFont(f);
    p.setPen(colour);
    const QRectF page = cursor.page();
    // Measured with the font, width and flags of the drawing below, so that the strip fits the
    // wrapped text. Only the height is used, so the rectangle's top of 0 has no effect on where
    // the text goes.
    const QRectF bounds =
        p.boundingRect(QRectF(page.left(), 0, page.width(), page.height()), Qt::TextWordWrap | Qt::AlignLeft, text);
    // The extra 15 % is the gap to whatever follows. The strip is taken after measuring, since its
    // height decides whether the paragraph moves to the next page.
    const double y = cursor.take(bounds.height() * 1.15);
    p.drawText(QRectF(page.left(), y, page.width(), bounds.height()), Qt::TextWordWrap | Qt::AlignLeft, text);
}

void drawFindings(PageCursor &cursor, const RunResult &r)
{
    if (!r.failure.empty())
        drawParagraph(cursor, QStringLiteral("The run stopped: %1").arg(q(r.failure)), font(10, true), FailColour);
    // Only failed channels get a paragraph; those indeterminate or not run show in the table
    // alone. A run that completed without failures adds nothing here.
    for (const ChannelResult &c : r.channels)
        if (c.verdict == Verdict::Fail)
            // A diagnosis names its channel.
            drawParagraph(cursor,
                          c.diagnosis.empty() ? QStringLiteral("Channel %1 failed.").arg(c.channel) : q(c.diagnosis),
                          font(10), FailColour);
}

void drawChart(PageCursor &cursor, const RunResult &r)
{
    QPainter &p = cursor.painter();
    const QRectF page = cursor.page();
    // As tall as the rest of the page allows, keeping room for the signature, so that a few
    // diagnoses do not push the chart onto a page of its own.
    const double line = QFontMetricsF(font(10), p.device()).height();
    cursor.skip(line * 0.6);
    // Worked out after the skip, and negative when the page is nearly full; the clamp lifts it to
    // the smallest height. The page is about 3154 units high, so the chart is between 694 and
    // 1135: room of 900 gives 900, room of 2000 gives 1135, and room of 300 gives 694, which no
    // longer fits and makes take start a new page.
    const double room = page.bottom() - cursor.y() - SignatureLines * line;
    const double height = std::clamp(room, page.height() * 0.22, page.height() * 0.36);
    const double y = cursor.take(height);
    p.setFont(font(8.5));
    drawErrorChart(p, QRectF(page.left(), y, page.width(), height), r);
}

void drawSignature(PageCursor &cursor)
{
    QPainter &p = cursor.painter();
    const QRectF page = cursor.page();
    p.setFont(font(10));
    const double line = QFontMetricsF(p.font(), p.device()).height();
    // The label and the line to sign on share one strip, so they stay on the same page. The line
    // lies at 2.1 text lines, near the foot of the label, which spans 1.2 to 2.2.
    const double y = cursor.take(line * SignatureLines);
    p.setPen(Qt::black);
    p.drawText(QRectF(page.left(), y + line * 1.2, page.width() * 0.5, line), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Checked by:"));
    p.drawLine(QPointF(page.left() + page.width() * 0.15, y + line * 2.1),
               QPointF(page.left() + page.width() * 0.55, y + line * 2.1));
}

} // namespace

void writeCertificate(const std::filesystem::path &path, const Record &record)
{
    // Has to exist before the first font or painter is used. Declared first, it is destroyed after
    // everything that depends on it.
    const PrintingApplication application;
    // Filled through the buffer and so declared outside the block. It is read only after the block
    // has ended the painter and destroyed the writer, when the closing part of the document is in
    // it.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Resolution and layout are set before painting begins and before PageCursor reads the
        // page rectangle from them.
        writer.setResolution(Resolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 18, 15),
                                         QPageLayout::Millimeter));
        writer.setTitle(record.result.spec.verifyOnly ? QStringLiteral("Verification certificate")
                                                      : QStringLiteral("Calibration certificate"));
        writer.setCreator(QStringLiteral("calib-cli %1").arg(q(record.info.programVersion)));
        QPainter painter;
        // Nothing has touched path at this point, so a failure leaves an earlier certificate there
        // as it was.
        if (!painter.begin(&writer))
            throw std::runtime_error("Cannot create file " + path.string());
        PageCursor cursor(writer, painter);
        drawHeader(cursor, record);
        drawTable(cursor, record.result);
        drawFindings(cursor, record.result);
        drawChart(cursor, record.result);
        drawSignature(cursor);
        painter.end();
    }
    writeFileDurably(path, std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())));
}

} // namespace autocal
