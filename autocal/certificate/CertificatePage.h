// The pages of a certificate: each carries the laboratory at the top, the certificate number and
// "Page n of m" at the top and the bottom, so that every page is known as part of the whole; a
// copy says so at the top and the bottom of every page.
// The body is laid out from top to bottom; what does not fit goes on the next page.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QPdfWriter;

namespace autocal {

inline constexpr int CertificateResolution = 300; // dots per inch of the page's coordinates

QFont certificateFont(double points, bool bold = false);

// What every page repeats.
struct PageHeading {
    QString laboratory; // name; empty when the lab has not been set
    QString address;    // may hold several lines
    QString number;     // the certificate number
    QString mark;       // "DRAFT - not approved" on a draft's pages; empty on an approved certificate
    QString copyNote;   // "Copy of certificate N rendered on DATE" on a copy; empty otherwise
};

class CertificatePages {
public:
    // totalPages: the count a first layout found, for "Page n of m"; 0 while it is not known.
    CertificatePages(QPdfWriter &writer, QPainter &painter, PageHeading heading, int totalPages);
    // The area between the heading and the footer.
    const QRectF &body() const { return body_; }
    double y() const { return y_; }
    // Room for height below the cursor, on a new page when needed; returns its top.
    double take(double height);
    void skip(double height) { y_ += height; }
    QPainter &painter() { return painter_; }
    int pages() const { return page_; }

private:
    void decorate(); // the heading and footer of the current page

    QPdfWriter &writer_;
    QPainter &painter_;
    PageHeading heading_;
    int total_;
    int page_ = 1;
    QRectF paper_; // the printable area
    QRectF body_;
    double y_ = 0;
};

} // namespace autocal
