/*
 * Lays out the pages of a PDF through a writer and a painter that it holds by reference. The
 * constructor decorates page one; take hands out vertical space below the cursor and starts a
 * further page when a block does not fit. A new page is decorated at once, which sets the body
 * area anew and puts the cursor back at its top. Callers therefore ask take for room first and
 * draw at the position it returns.
 */
#include "CertificatePage.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace autocal {
namespace {

const QColor Grey(0x55, 0x55, 0x55);
const QColor Red(0xc6, 0x28, 0x28);

} // namespace

// Sizes are in points, so text keeps its printed size whatever the resolution. Where the family is
// not installed Qt substitutes another, and line breaks and heights change with it.
QFont certificateFont(double points, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

CertificatePages::CertificatePages(QPdfWriter &writer, QPainter &painter, PageHeading heading, int totalPages)
    : writer_(writer)
    , painter_(painter)
    , heading_(std::move(heading))
    , total_(totalPages)
    , paper_(writer.pageLayout().paintRectPixels(CertificateResolution))
{
    // paintRectPixels offsets the area by the margins, but the painter's origin already lies at
    // the corner of that area; without the move the margins would count twice.
    paper_.moveTo(0, 0);
    // The painter must already be active on the writer, since decorate measures fonts and draws.
    decorate();
}

double CertificatePages::take(double height)
{
    // A block taller than the whole body is still placed when the cursor is at the top, where a
    // new page would only leave a blank one behind. With the bottom at 3000 and the cursor at
    // 2950, a height of 50 stays and 51 moves on.
    if (y_ + height > body_.bottom() && y_ > body_.top()) {
        writer_.newPage();
        ++page_;
        decorate();
    }
    const double top = y_;
    y_ += height;
    return top;
}

void CertificatePages::decorate()
{
    QPainter &p = painter_;
    // Whatever the body was drawing with, it goes on with on the new page.
    p.save();
    const QString pageText = total_ > 0 ? QStringLiteral("Page %1 of %2").arg(page_).arg(total_)
                                        : QStringLiteral("Page %1").arg(page_);
    const QFont nameFont = certificateFont(11, true);
    const QFont smallFont = certificateFont(8.5);
    const double nameLine = QFontMetricsF(nameFont, p.device()).height();
    const double smallLine = QFontMetricsF(smallFont, p.device()).height();

    // The laboratory on the left, wrapped within its column, the number and the page on the right.
    const double left = paper_.width() * 0.45;
    const auto drawWrapped = [&](double top, const QString &text) {
        const QRectF column(paper_.left(), top, left, paper_.height());
        const QRectF used = p.boundingRect(column, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        p.drawText(column, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        return top + used.height();
    };
    p.setPen(heading_.laboratory.isEmpty() ? Red : QColor(Qt::black));
    p.setFont(nameFont);
    double y = drawWrapped(paper_.top(), heading_.laboratory.isEmpty() ? QStringLiteral("Laboratory not set")
                                                                        : heading_.laboratory);
    p.setPen(Grey);
    p.setFont(smallFont);
    if (!heading_.address.isEmpty())
        y = drawWrapped(y, heading_.address);
    p.setPen(Qt::black);
    p.setFont(certificateFont(9.5, true));
    const double right = paper_.width() - left;
    p.drawText(QRectF(paper_.right() - right, paper_.top(), right, nameLine), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Certificate No. %1").arg(heading_.number));
    p.setFont(certificateFont(9));
    p.drawText(QRectF(paper_.right() - right, paper_.top() + nameLine, right, smallLine * 1.2),
               Qt::AlignRight | Qt::AlignVCenter, pageText);
    double rightColumn = paper_.top() + nameLine + smallLine * 1.2;
    p.setPen(Red);
    if (!heading_.mark.isEmpty()) {
        p.setFont(certificateFont(11, true));
        p.drawText(QRectF(paper_.right() - right, rightColumn, right, nameLine), Qt::AlignRight | Qt::AlignVCenter,
                   heading_.mark);
        rightColumn += nameLine;
    }
    if (!heading_.copyNote.isEmpty()) {
        p.setFont(certificateFont(9, true));
        // The note may wrap to several lines, so it is measured first and the rule goes below its
        // real end.
        const QRectF note = p.boundingRect(QRectF(paper_.right() - right, rightColumn, right, paper_.height()),
                                           Qt::TextWordWrap | Qt::AlignRight | Qt::AlignTop, heading_.copyNote);
        p.drawText(note, Qt::TextWordWrap | Qt::AlignRight | Qt::AlignTop, heading_.copyNote);
        rightColumn = note.bottom();
    }
    // The rule lies below the longer of the two columns, so a long address pushes the body down.
    const double rule = std::max(y, rightColumn) + smallLine * 0.4;
    p.setPen(QPen(Qt::black, CertificateResolution / 150.0));
    p.drawLine(QPointF(paper_.left(), rule), QPointF(paper_.right(), rule));

    // The footer repeats both, so that a page cut from the rest still says whose it is.
    const double footerTop = paper_.bottom() - smallLine * 1.3;
    p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), CertificateResolution / 300.0));
    p.drawLine(QPointF(paper_.left(), footerTop), QPointF(paper_.right(), footerTop));
    p.setPen(heading_.copyNote.isEmpty() ? Grey : Red);
    p.setFont(smallFont);
    const QString footer = heading_.copyNote.isEmpty() ? QStringLiteral("Certificate No. %1").arg(heading_.number)
                                                       : heading_.copyNote;
    const QString mark = heading_.mark.isEmpty() ? QString() : QStringLiteral(" \u00b7 ") + heading_.mark;
    // One arg call fills all three places, so a percent sign in the number or the note is not
    // taken for a placeholder.
    p.drawText(QRectF(paper_.left(), footerTop, paper_.width(), smallLine * 1.3), Qt::AlignHCenter | Qt::AlignBottom,
               QStringLiteral("%1 \u00b7 %2%3").arg(footer, pageText.toLower(), mark));
    p.restore();

    // With rule at 300, smallLine 40 and footerTop 3200, the body runs from 340 to 3180.
    body_ = QRectF(paper_.left(), rule + smallLine, paper_.width(), footerTop - smallLine * 0.5 - (rule + smallLine));
    y_ = body_.top();
}

} // namespace autocal
