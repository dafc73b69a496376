/*
 * Draws the certificate of one record as a PDF in memory, adds its number and record hash as
 * document entries, and returns the bytes or writes them to a file. certificatePdf lays everything
 * out twice through renderedPdf, once to count the pages and once to print their total. render
 * calls the drawing functions in their order on paper; they share one CertificatePages, whose take
 * and skip move the position down from one to the next. Without an approval the document is marked
 * as a draft, and writeCertificate passes none, so the files it writes are drafts.
 */
#include "Certificate.h"

#include "CertificateParts.h"
#include "Conformity.h"
#include "DurableFile.h"
#include "ErrorChart.h"
#include "HexText.h"
#include "PdfSign.h"
#include "PrintingApplication.h"
#include "RecordSeal.h"
#include "Ranges.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace autocal {
namespace {

// drawSignatures takes this height in one piece and derives the right-hand column from it, 4.5 - 1
// = 3.5 lines, so the approval or draft text has to fit into that.
constexpr double SignatureLines = 4.5; // height of the signature block [text lines]
// Used twice, as the mark handed to CertificatePages and as the opening of the text in the
// signature block, so that both read the same.
const QString DraftMark = QStringLiteral("DRAFT - not approved");

QString q(const std::string &text) { return QString::fromStdString(text); }

// Serves as the heading on the page and, with the certificate number after it, as the title in the
// PDF's properties.
QString title(const RunResult &r)
{
    return r.spec.verifyOnly ? QStringLiteral("Verification certificate") : QStringLiteral("Calibration certificate");
}

// Outside the temperatures its accuracy is stated for, the reference meter's figures, and so
// the uncertainties, may not hold.
bool outsideMeterConditions(const Environment &environment)
{
    // A temperature that was not recorded does not count as outside, and neither do the two limits
    // themselves, since the comparisons are strict.
    return environment.temperature &&
           (*environment.temperature < ReferenceTemperatureLow || *environment.temperature > ReferenceTemperatureHigh);
}

QString temperatureNote(const Environment &environment)
{
    if (!outsideMeterConditions(environment))
        return {};
    // Starts with a semicolon because environmentText appends it directly to the humidity; inside
    // the limits the function returns an empty string and nothing shows.
    return QStringLiteral("; note: outside the %1 to %2 \u00b0C the reference meter's accuracy is stated for, "
                          "so the uncertainties stated may not hold")
        .arg(ReferenceTemperatureLow)
        .arg(ReferenceTemperatureHigh);
}

QString environmentText(const Environment &environment)
{
    // Only when both values are missing is the short wording used; otherwise the missing one is
    // named beside the other. A temperature of 23 without humidity gives "23.0 °C, relative
    // humidity not recorded".
    if (!environment.temperature && !environment.humidity)
        return QStringLiteral("not recorded");
    const QString temperature = environment.temperature
                                    ? QStringLiteral("%1 \u00b0C").arg(QString::number(*environment.temperature, 'f', 1))
                                    : QStringLiteral("temperature not recorded");
    const QString humidity = environment.humidity
                                 ? QStringLiteral("%1 % relative humidity").arg(QString::number(*environment.humidity, 'f', 0))
                                 : QStringLiteral("relative humidity not recorded");
    return temperature + QStringLiteral(", ") + humidity + temperatureNote(environment);
}

QString itemText(const Record &record)
{
    const RunResult &r = record.result;
    QString text = QStringLiteral("%1 analog-output card, device identifier %2, card base %3, calibration base %4")
                       .arg(q(record.info.cardModel), q(cardmodel::hexText(r.spec.deviceId)),
                            q(cardmodel::hexText(r.spec.cardBase)), q(cardmodel::hexText(r.spec.calBase)));
    // Records without a slot leave the phrase out altogether, so no empty "PCI slot" appears.
    if (!record.info.pciSlot.empty())
        text += QStringLiteral(", PCI slot %1").arg(q(record.info.pciSlot));
    return text;
}

// Where each channel was measured: "at minimum and full scale", or "at 5 points from minimum to
// full scale".
QString pointsText(const RunResult &r)
{
    // Two points are just the two ends of the range, so they are named as such; a count appears
    // from three points on.
    return r.spec.points > 2 ? QStringLiteral("at %1 points from minimum to full scale").arg(r.spec.points)
                             : QStringLiteral("at minimum and full scale");
}

QString methodText(const Record &record)
{
    const QString at = pointsText(record.result);
    // verifyOnly is tested first, so returnedAsFound makes a difference only for a calibration.
    // Each of the three wordings contains one placeholder for the points measured.
    return (record.result.spec.verifyOnly
                ? QStringLiteral("Automatic verification: each channel measured %1 at its stored trims (as found); "
                                 "nothing adjusted").arg(at)
                : record.result.returnedAsFound
                ? QStringLiteral("Automatic calibration: each channel measured %1 as found, its trims found from meter "
                                 "readings and stored, and measured again; the new trims were not kept and the "
                                 "calibration block was returned as found").arg(at)
                : QStringLiteral("Automatic calibration: each channel measured %1 as found, its trims found from meter "
                                 "readings and stored, and measured again as left").arg(at)) +
           QStringLiteral("; program version %1").arg(q(record.info.programVersion));
}

QString limitText(const RunResult &r)
{
    return QStringLiteral("\u00b1%1 %2 %3 (%4)")
        .arg(smallValue(r.limit.value), smallUnit(r), pointsText(r), q(limitSourceText(r.limit)));
}

// The test uncertainty ratio, and in plain words when it is low.
QString turText(const RunResult &r, bool &low)
{
    const std::optional<RangeTur> tur = turOfRange(r);
    // Set before the first return, so the caller can read low whatever text comes back. A ratio
    // that could not be worked out does not count as low. The comparison uses the unrounded ratio,
    // so one that prints like the minimum can still be below it.
    low = tur && tur->ratio < MinimumTur;
    if (!tur)
        return QStringLiteral("not evaluated: no measurement uncertainty recorded");
    const QString ratio = QStringLiteral("%1:1 (test uncertainty ratio: the limit over the largest U of the range)").arg(QString::number(tur->ratio, 'f', 1));
    // The sentence spells out 4:1, so it has to be kept in step with MinimumTur.
    return low ? ratio + QStringLiteral("; below 4:1: the measurement uncertainty takes a large share of the limit")
               : ratio;
}

QString traceabilityText(const Record &record, const Traceability &traceability)
{
    const RunResult &r = record.result;
    // Empty both when the record says nothing of the meter's standing and when the standing names
    // no standard; the wordings below need not tell the two apart.
    const std::optional<Standard> standard = r.meterStanding ? r.meterStanding->standard : std::nullopt;
    QString text;
    // The first wording quotes the standard's serial number, certificate and dates, so it needs a
    // standard as well as a traceable result. The second gives the same details after the reason,
    // and the third has only the reason and the meter's identity to show.
    if (traceability.traceable && standard)
        text = QStringLiteral("Traceability: the results are traceable through the reference meter %1, serial number "
                              "%2, calibrated on %3 under certificate %4, due for calibration on %5.")
                   .arg(q(r.meterIdentity), q(standard->serial), q(dateText(standard->calibrated)),
                        q(standard->certificate), q(dateText(standard->due)));
    else if (standard)
        text = QStringLiteral("Traceability: not traceable: %1. The reference meter %2, serial number %3, was calibrated "
                              "on %4 under certificate %5, due for calibration on %6.")
                   .arg(q(traceability.reason), q(r.meterIdentity), q(standard->serial), q(dateText(standard->calibrated)),
                        q(standard->certificate), q(dateText(standard->due)));
    else
        text = QStringLiteral("Traceability: not traceable: %1 (meter %2).").arg(q(traceability.reason), q(r.meterIdentity));
    // Added after whichever wording was chosen, so the channels concerned are named in the same
    // paragraph.
    if (traceability.partial)
        text += QStringLiteral(" Partial: %1.").arg(q(partialText(r.spec.channels, traceability)));
    return text;
}

struct Row {
    QString label;
    QString value;
    bool warning = false; // in red, where no one reads past it
};

void drawTitle(CertificatePages &pages, const RunResult &r)
{
    QPainter &p = pages.painter();
    const QRectF body = pages.body();
    p.setFont(certificateFont(18, true));
    const double titleHeight = QFontMetricsF(p.font(), p.device()).height();
    // Only the title's height is taken here, though the verdict beside it may be taller; the skip
    // at the end makes up the difference.
    const double top = pages.take(titleHeight);
    p.setPen(Qt::black);
    p.drawText(QRectF(body.left(), top, body.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title(r));
    // The verdict in large type at the top right, where the eye lands first.
    p.setFont(certificateFont(r.verdict == Verdict::Indeterminate ? 20 : 26, true));
    p.setPen(verdictColour(r.verdict));
    const double verdictHeight = QFontMetricsF(p.font(), p.device()).height();
    p.drawText(QRectF(body.left(), top, body.width(), verdictHeight), Qt::AlignRight | Qt::AlignTop,
               q(verdictWord(r.verdict)).toUpper());
    // Moves below the taller of title and verdict, plus a gap. With a title of 80 units and a
    // verdict of 115 the skip is 35 + 24 = 59. The lower bound of 0 keeps a verdict smaller than
    // the title from moving the position back up.
    pages.skip(std::max(verdictHeight - titleHeight, 0.0) + titleHeight * 0.3);
}

void drawRows(CertificatePages &pages, const QList<Row> &rows)
{
    QPainter &p = pages.painter();
    const QRectF body = pages.body();
    const double labelWidth = body.width() * 0.2;
    const QFont valueFont = certificateFont(9.5);
    const double line = QFontMetricsF(valueFont, p.device()).height();
    for (const Row &row : rows) {
        p.setFont(valueFont);
        // Values wrap in the 80 % of the width right of the labels, and the row grows with them.
        // Only the height of the result is used, so the rectangle can start at 0, 0.
        const QRectF bounds = p.boundingRect(QRectF(0, 0, body.width() - labelWidth, body.height()),
                                             Qt::TextWordWrap | Qt::AlignLeft, row.value);
        // At least one line, so that an empty value still leaves room for its label. A value of
        // three lines at 40 units each takes 120 + 10 = 130.
        const double height = std::max(line, bounds.height()) + line * 0.25;
        // One strip per row keeps a label on the same page as its value.
        const double y = pages.take(height);
        p.setPen(Qt::black);
        p.setFont(certificateFont(9.5, true));
        // The label gets the height of a single line, which holds it level with the first line of
        // a value that wraps.
        p.drawText(QRectF(body.left(), y, labelWidth, line), Qt::AlignLeft | Qt::AlignVCenter, row.label);
        p.setFont(certificateFont(9.5, row.warning));
        p.setPen(row.warning ? FailColour : QColor(Qt::black));
        p.drawText(QRectF(body.left() + labelWidth, y, body.width() - labelWidth, height),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, row.value);
    }
    p.setPen(Qt::black);
    pages.skip(line * 0.6);
}

void drawParticulars(CertificatePages &pages, const Record &record)
{
    const RunResult &r = record.result;
    // The "As received" row turns red unless this text begins with "within", so a change to the
    // wording of asFoundCondition also changes the colour here.
    const std::string condition = asFoundCondition(r);
    bool lowTur = false;
    // turText fills lowTur, so it has to run before the list below copies that flag into the TUR
    // row.
    const QString tur = turText(r, lowTur);
    // Order matters, because two rows are inserted by index further down. Reference goes in at 7,
    // between Meter and Meter resource; after that Next due goes in at 5, between Date and
    // Environment. The other way round, the first insertion would shift Meter to 7 and Reference
    // would land in front of it. The issue date is the first ten characters of the run's end time,
    // so it is the date the run ended.
    QList<Row> rows{
        {QStringLiteral("Item"), itemText(record)},
        {QStringLiteral("Range"), QStringLiteral("%1, channels %2").arg(q(cardmodel::rangeText(r.spec.range)), q(channelListText(r.spec.channels)))},
        {QStringLiteral("As received"), QStringLiteral("as found: %1").arg(q(condition)), condition.rfind("within", 0) != 0},
        {QStringLiteral("Method"), methodText(record)},
        {QStringLiteral("Date"), QStringLiteral("%1 to %2 (UTC); issued %3").arg(q(r.startUtc), q(r.endUtc), q(r.endUtc.substr(0, 10)))},
        {QStringLiteral("Environment"), environmentText(record.info.environment),
         outsideMeterConditions(record.info.environment)},
        {QStringLiteral("Meter"), q(r.meterIdentity)},
        {QStringLiteral("Meter resource"),
         QStringLiteral("%1, %2 power-line %3, %4")
             .arg(q(r.meterResource), QString::number(r.spec.nplc, 'g', 4),
                  r.spec.nplc == 1 ? QStringLiteral("cycle") : QStringLiteral("cycles"),
                  r.spec.scanner ? QStringLiteral("through the scanner") : QStringLiteral("probe moved by hand"))},
        {QStringLiteral("Test limit"), limitText(r)},
        {QStringLiteral("TUR"), tur, lowTur},
        {QStringLiteral("Operator"), q(record.info.operatorName)},
    };
    // Beside the meter's identity; records from before the registry of reference meters say
    // nothing of it.
    if (r.meterStanding)
        rows.insert(7, Row{QStringLiteral("Reference"), q(standingText(*r.meterStanding)), !r.meterStanding->traceable});
    // After the dates; records from before the store sealed events say nothing of either.
    if (const std::optional<StoreSeal> &seal = record.info.store) {
        // Both the text and the colour of the Next due row depend on this: the row is red unless
        // renewsDue holds for the run's verdict and traceability.
        const Traceability traceability = traceabilityOf(record);
        rows.insert(5, Row{QStringLiteral("Next due"), q(nextDueText(*seal, r.verdict, traceability)),
                           !renewsDue(r.verdict, traceability)});
        rows.append(Row{QStringLiteral("Records store"), q(storeSealText(*seal))});
    }
    // Beside the settle hash: the settle row does not cover the record, this hash does.
    if (!record.textHash.empty())
        rows.append(Row{QStringLiteral("Record"), QStringLiteral("SHA-256 of its record.json: %1").arg(q(record.textHash))});
    drawRows(pages, rows);
}

void drawFindings(CertificatePages &pages, const RunResult &r)
{
    if (!r.failure.empty())
        drawParagraph(pages, QStringLiteral("The run stopped: %1").arg(q(r.failure)), certificateFont(9.5, true), FailColour);
    // A diagnosis is printed whatever the channel's verdict is; the plain sentence is only for a
    // failed channel that has none.
    for (const ChannelResult &c : r.channels) {
        // A diagnosis names its channel. A channel of a card returned as found that failed
        // without one was out as found, which "As received" says already.
        if (!c.diagnosis.empty())
            drawParagraph(pages, q(c.diagnosis), certificateFont(9.5), FailColour);
        else if (c.verdict == Verdict::Fail && !r.returnedAsFound)
            drawParagraph(pages, QStringLiteral("Channel %1 failed.").arg(c.channel), certificateFont(9.5), FailColour);
    }
}

void drawChart(CertificatePages &pages, const RunResult &r)
{
    QPainter &p = pages.painter();
    const QRectF body = pages.body();
    const double line = QFontMetricsF(certificateFont(10), p.device()).height();
    pages.skip(line * 0.4);
    // As tall as the rest of the page allows, up to a third of the page; when less than a fifth
    // is left, it goes on the next page at its full height.
    const double room = body.bottom() - pages.y();
    // On a body 1000 units high the chart is between 200 and 320: room of 250 gives 250 and room
    // of 700 gives 320. Room of 150 gives 320 as well, which does not fit, so the chart moves to
    // the next page and can use its full height there.
    const double least = body.height() * 0.2, most = body.height() * 0.32;
    const double height = room < least ? most : std::min(room, most);
    const double y = pages.take(height);
    p.setFont(certificateFont(8.5));
    drawErrorChart(p, QRectF(body.left(), y, body.width(), height), r);
    pages.skip(line * 0.4);
}

void drawStatements(CertificatePages &pages, const Record &record)
{
    const RunResult &r = record.result;
    const QFont text = certificateFont(9.5);
    // Worked out once for both the text and its colour, so that the two cannot disagree. The
    // paragraph is black only when the result is traceable for the whole run; a partial one is red
    // too.
    const Traceability traceability = traceabilityOf(record);
    drawParagraph(pages, traceabilityText(record, traceability), text,
                  traceability.traceable && !traceability.partial ? QColor(Qt::black) : FailColour);
    drawParagraph(pages, QStringLiteral("Decision rule: %1.").arg(q(decisionRuleText(r))), text, Qt::black);
    drawParagraph(pages, QStringLiteral("Statement of conformity: %1").arg(q(conformityStatement(r))), text, Qt::black);
    drawParagraph(pages,
                  QStringLiteral("The results relate only to the item calibrated. This certificate shall not be "
                                 "reproduced except in full without the written approval of the laboratory."),
                  certificateFont(9.5, true), Qt::black);
}

void drawSignatures(CertificatePages &pages, const Record &record, const std::optional<CertificateApproval> &approval)
{
    QPainter &p = pages.painter();
    const QRectF body = pages.body();
    p.setFont(certificateFont(9.5));
    const double line = QFontMetricsF(p.font(), p.device()).height();
    // Taken as a single strip, so the operator and the approval stand side by side on the same
    // page.
    const double y = pages.take(line * SignatureLines);
    p.setPen(Qt::black);
    const double half = body.width() * 0.5;
    // Draws a bold label and its value on one line in the left half; the value starts at 16 % of
    // the body width, so a label must be shorter than that. The plain font is left set afterwards.
    const auto field = [&](double top, const QString &label, const QString &value) {
        p.setFont(certificateFont(9.5, true));
        p.drawText(QRectF(body.left(), top, half, line), Qt::AlignLeft | Qt::AlignVCenter, label);
        p.setFont(certificateFont(9.5));
        p.drawText(QRectF(body.left() + body.width() * 0.16, top, half, line), Qt::AlignLeft | Qt::AlignVCenter, value);
    };
    field(y + line * 0.5, QStringLiteral("Operator:"), q(record.info.operatorName));
    // Begins level with the operator's line and ends 4 lines down, half a line above the end of
    // the strip.
    const QRectF right(body.left() + half, y + line * 0.5, half, line * (SignatureLines - 1));
    // With an approval the block names who approved and then returns, so the draft text below
    // cannot appear beside it.
    if (approval) {
        p.setFont(certificateFont(9.5, true));
        p.drawText(right, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("Approved by %1 on %2").arg(q(approval->name), q(approval->date)));
        p.setFont(certificateFont(8.5));
        // Only the top edge moves, by 1.2 lines, which leaves 2.3 of the 3.5 lines for this
        // sentence below the name.
        p.drawText(right.adjusted(0, line * 1.2, 0, 0), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("Signed digitally with %1's key: a PDF reader shows the signature and whether the "
                                  "document was changed since.")
                       .arg(q(approval->name)));
        return;
    }
    // Records from before approvals named someone to authorise at the run: a name, no approval.
    const QString named = record.info.authorisedBy.empty()
                              ? QString()
                              : QStringLiteral(" Named at the run to authorise it: %1.").arg(q(record.info.authorisedBy));
    p.setFont(certificateFont(9.5, true));
    p.setPen(FailColour);
    // The multi-string form of arg fills both placeholders in one pass, so a "%" in the recorded
    // name is left as it is. When no name was recorded, named is empty and the sentence simply
    // ends.
    p.drawText(right, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("%1: no certificate until a signatory of the laboratory approves it.%2")
                   .arg(DraftMark, named));
    p.setPen(Qt::black);
}

void drawEndMark(CertificatePages &pages)
{
    QPainter &p = pages.painter();
    p.setFont(certificateFont(9, true));
    const double line = QFontMetricsF(p.font(), p.device()).height();
    const double y = pages.take(line * 1.5);
    p.setPen(Qt::black);
    p.drawText(QRectF(pages.body().left(), y + line * 0.5, pages.body().width(), line), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("\u2014 End of certificate \u2014"));
}

// "Copy of certificate N rendered on DATE" on every page of a copy; empty for the issued one.
QString copyNote(const Record &record, const std::optional<CertificateCopy> &copy)
{
    return copy ? QStringLiteral("Copy of certificate %1 rendered on %2").arg(q(record.info.certificateNumber), q(copy->renderedOn))
                : QString();
}

// Lays the certificate out on writer's pages; returns how many it took.
int render(QPdfWriter &writer, const Record &record, const std::optional<CertificateApproval> &approval,
           const std::optional<CertificateCopy> &copy, int totalPages)
{
    QPainter painter;
    // A count of 0 is how a painter that could not start is reported; certificatePdf turns it into
    // an exception.
    if (!painter.begin(&writer))
        return 0;
    const Laboratory &lab = record.info.laboratory;
    // The mark is left empty only when there is an approval, the same condition that chooses the
    // text in drawSignatures. totalPages is 0 during the counting pass.
    CertificatePages pages(writer, painter,
                           {q(lab.name), q(lab.address), q(record.info.certificateNumber), approval ? QString() : DraftMark,
                            copyNote(record, copy)},
                           totalPages);
    // The sequence of these calls is the sequence on paper. The signatures come after the
    // statements they stand for, and the end mark must stay last, since it tells the reader that
    // nothing follows.
    drawTitle(pages, record.result);
    drawParticulars(pages, record);
    drawResultsTable(pages, record.result);
    drawFindings(pages, record.result);
    drawBudgetTable(pages, record.result);
    drawChart(pages, record.result);
    drawStatements(pages, record);
    drawSignatures(pages, record, approval);
    drawEndMark(pages);
    painter.end();
    return pages.pages();
}

QByteArray renderedPdf(const Record &record, const std::optional<CertificateApproval> &approval,
                       const std::optional<CertificateCopy> &copy, int totalPages, int &pages)
{
    // Declared before the buffer and the writer that fill it, so that it outlives both.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Resolution and page layout have to be set before render starts the painter and the pages are
    // measured.
    writer.setResolution(CertificateResolution);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 12, 18, 12), QPageLayout::Millimeter));
    writer.setTitle(title(record.result) + QStringLiteral(" %1").arg(q(record.info.certificateNumber)));
    writer.setCreator(QStringLiteral("calib-cli %1").arg(q(record.info.programVersion)));
    // render ends the painter before it returns, and that completes the document. The return below
    // depends on it, because the writer still exists when pdf is handed back.
    pages = render(writer, record, approval, copy, totalPages);
    return pdf;
}

// The entries by which check finds the certificate's number and record hash.
std::map<std::string, std::string> documentEntries(const Record &record, const std::optional<CertificateCopy> &copy)
{
    // Number and hash are entered even when they are empty; the rendering date is added for a copy
    // only, so its presence marks the document as one.
    std::map<std::string, std::string> entries{{CertificateNumberEntry, record.info.certificateNumber},
                                               {RecordHashEntry, record.textHash}};
    if (copy)
        entries[CopyRenderedEntry] = copy->renderedOn;
    return entries;
}

} // namespace

std::string certificatePdf(const Record &record, const std::optional<CertificateApproval> &approval,
                           const std::optional<CertificateCopy> &copy)
{
    // Lives through both layouts, and is declared first so that it goes after everything drawn
    // with it.
    const PrintingApplication application;
    // The first layout counts the pages for "Page n of m"; the count does not change the layout.
    int pages = 0;
    // Only the page count of this pass is kept and its bytes are dropped. Both passes must get the
    // same record, approval and copy, or the total printed could differ from the pages drawn.
    renderedPdf(record, approval, copy, 0, pages);
    if (pages == 0)
        throw std::runtime_error("Cannot paint the certificate " + record.info.certificateNumber);
    int drawn = 0;
    const QByteArray pdf = renderedPdf(record, approval, copy, pages, drawn);
    try {
        // The entries go into the finished bytes of the second pass. An error from this step is
        // rethrown as std::runtime_error with the certificate's number, which is also the type
        // writeCertificate catches.
        return pdfsign::withDocumentInfo(pdf.toStdString(), documentEntries(record, copy));
    } catch (const pdfsign::Error &error) {
        throw std::runtime_error("Cannot write the certificate " + record.info.certificateNumber + ": " + error.what());
    }
}

void writeCertificate(const std::filesystem::path &path, const Record &record, const std::optional<CertificateCopy> &copy)
{
    std::string pdf;
    try {
        // The whole document is built before path is touched, so a failure while drawing leaves a
        // file already there unchanged.
        pdf = certificatePdf(record, std::nullopt, copy);
    } catch (const std::runtime_error &error) {
        // certificatePdf knows only the certificate's number; the path is added here so that the
        // message names the file as well as the cause.
        throw std::runtime_error("Cannot create file " + path.string() + ": " + error.what());
    }
    writeFileDurably(path, pdf);
}

} // namespace autocal
