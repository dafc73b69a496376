/*
 * Builds the parts of the card from plain shapes and gradients. Each add function works out a
 * footprint for the shadow, picks a lift and hands the PartList a lambda that draws the part
 * later, when the list is painted. The lambdas capture by value because the arguments are gone by
 * then, and they draw in the same picture coordinates as the footprint. Inside a lambda the order
 * of calls is the stacking order: leads usually come first, then the body, then its marking.
 * Highlights sit towards the upper left, matching shadows that fall to the lower right.
 */
#include "Parts.h"

#include "Rng.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <cmath>

namespace {

const QColor Tin(196, 196, 190);
const QColor TinShade(140, 140, 136);
const QColor Epoxy(34, 34, 37);
const QColor Marking(112, 112, 108);

// The gradient spans the lead's own rectangle, so each lead runs from bright at its upper left to
// shaded at its lower right, whatever its size.
void fillLead(QPainter &painter, const QRectF &lead)
{
    QLinearGradient shine(lead.topLeft(), lead.bottomRight());
    shine.setColorAt(0, Tin.lighter(112));
    shine.setColorAt(1, TinShade);
    painter.fillRect(lead, shine);
}

// Moulded package: a dark block, a lighter rim where the light catches its upper left edge.
void drawEpoxyBody(QPainter &painter, const QRectF &body, bool pinOneDot)
{
    QLinearGradient shade(body.topLeft(), body.bottomRight());
    shade.setColorAt(0, Epoxy.lighter(140));
    shade.setColorAt(0.5, Epoxy);
    shade.setColorAt(1, Epoxy.darker(130));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawRoundedRect(body, 0.6, 0.6);
    // The rim lines run 0.4 inside the edge, along the top and left sides only, so that they stay
    // on the package.
    painter.setPen(QPen(QColor(90, 90, 94), 0.4));
    painter.drawLine(body.topLeft() + QPointF(0.4, 0.4), body.topRight() + QPointF(-0.4, 0.4));
    painter.drawLine(body.topLeft() + QPointF(0.4, 0.4), body.bottomLeft() + QPointF(0.4, -0.4));
    if (pinOneDot) {
        // The dot grows with the shorter side but keeps a minimum of 0.5. A 40-pixel body gets
        // radius 3.3 with the centre 7.26 in from both edges, which leaves a gap of 1.2 radii
        // between dot and edge.
        const double r = std::min(body.width(), body.height()) * 0.07 + 0.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(18, 18, 20));
        painter.drawEllipse(body.topLeft() + QPointF(2.2 * r, 2.2 * r), r, r);
    }
}

void drawMarking(QPainter &painter, const QRectF &body, const QStringList &lines, double angle)
{
    // Text is either level or treated as a quarter turn, which swaps the side the lines stack
    // along with the side they run along. Angles other than about 0 or 90 would get the wrong
    // layout.
    const bool upright = std::abs(angle) < 1;
    const double across = upright ? body.height() : body.width();
    const double along = upright ? body.width() : body.height();
    // The smaller of two limits wins: one leaves room for all the lines plus 2.5 more, the other
    // keeps the text short enough for the body's length. A 40 by 40 body with two lines gets
    // min(8.89, 6.15) = 6.15, and the lines sit about 3.5 above and below the centre.
    const double size = std::min(across / (double(lines.size()) + 2.5), along / 6.5);
    for (int i = 0; i < lines.size(); ++i) {
        const double offset = (i - (lines.size() - 1) / 2.0) * size * 1.15;
        // After a clockwise quarter turn the text's downward direction points left, so the offset
        // is negated and the first line ends up on the right.
        const QPointF centre = upright ? body.center() + QPointF(0, offset) : body.center() + QPointF(-offset, 0);
        drawLabel(painter, centre, lines[i], size, Marking, false, angle);
    }
}

QRectF around(QPointF centre, double width, double height)
{
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

} // namespace

void drawLabel(QPainter &painter, QPointF centre, const QString &text, double size, const QColor &colour,
               bool bold, double angle)
{
    // Moving the origin to the centre before rotating makes the text turn about its own middle.
    // The save and restore pair keeps the transform, font and pen from leaking into the caller's
    // drawing.
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setBold(bold);
    // Text is laid out at ten times its size and scaled down, so tiny sizes keep their shapes.
    font.setPixelSize(std::max(1, int(std::lround(size * 10))));
    painter.scale(0.1, 0.1);
    painter.setFont(font);
    painter.setPen(colour);
    // The box is in the tenfold units set by the scale above, so it is 800 picture pixels wide and
    // twice the text size high. It is centred on the origin, which makes AlignCenter put the text
    // exactly on the requested point.
    const QRectF box(-4000, -size * 10, 8000, size * 20);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

// Leads go on all four sides, but the pitch comes from the body's width alone, so the body should
// be square for the left and right rows to be spread evenly. The footprint extends only 1 beyond
// the body, less than the leads' 2.6.
void addQuadFlat(PartList &parts, const QRectF &body, int leadsPerSide, const QStringList &marking)
{
    const double lead = 2.6;
    parts.add(body.adjusted(-1, -1, 1, 1), 1.2, [=](QPainter &p) {
        // Dividing by one more than the lead count leaves a full pitch free at each corner. A
        // 44-pixel side with 10 leads has pitch 4 and lead width 2, with lead centres from 4 to
        // 40.
        const double pitch = body.width() / (leadsPerSide + 1);
        const double width = pitch * 0.5;
        for (int i = 1; i <= leadsPerSide; ++i) {
            const double x = body.left() + i * pitch - width / 2;
            const double y = body.top() + i * pitch - width / 2;
            fillLead(p, QRectF(x, body.top() - lead, width, lead));
            fillLead(p, QRectF(x, body.bottom(), width, lead));
            fillLead(p, QRectF(body.left() - lead, y, lead, width));
            fillLead(p, QRectF(body.right(), y, lead, width));
        }
        drawEpoxyBody(p, body, true);
        drawMarking(p, body, marking, 0);
    });
}

// Leads go on the two longer sides, and a square body counts as horizontal. A vertical body also
// has its marking turned by 90 degrees, while the pin-one dot stays at the upper left either way.
void addSmallOutline(PartList &parts, const QRectF &body, int leadsPerSide, const QStringList &marking)
{
    const bool vertical = body.height() > body.width();
    const double lead = 2.2;
    parts.add(body, 1.0, [=](QPainter &p) {
        const double length = vertical ? body.height() : body.width();
        const double pitch = length / leadsPerSide;
        const double width = pitch * 0.45;
        for (int i = 0; i < leadsPerSide; ++i) {
            // Each lead is centred in its own share of the side. With length 20 and 4 leads the
            // pitch is 5 and the width 2.25, so the first lead runs from 1.375 to 3.625, around
            // 2.5.
            const double along = (i + 0.5) * pitch - width / 2;
            if (vertical) {
                fillLead(p, QRectF(body.left() - lead, body.top() + along, lead, width));
                fillLead(p, QRectF(body.right(), body.top() + along, lead, width));
            } else {
                fillLead(p, QRectF(body.left() + along, body.top() - lead, width, lead));
                fillLead(p, QRectF(body.left() + along, body.bottom(), width, lead));
            }
        }
        drawEpoxyBody(p, body, true);
        drawMarking(p, body, marking, vertical ? 90 : 0);
    });
}

void addChip(PartList &parts, QPointF centre, bool horizontal, ChipKind kind)
{
    const QRectF body = horizontal ? around(centre, 4.8, 2.4) : around(centre, 2.4, 4.8);
    parts.add(body, 0.4, [=](QPainter &p) {
        QColor colour;
        switch (kind) {
        case ChipKind::Resistor: colour = QColor(26, 26, 26); break;
        case ChipKind::Capacitor: colour = QColor(168, 128, 82); break;
        case ChipKind::Led: colour = QColor(225, 225, 190); break;
        }
        p.fillRect(body, colour);
        // The metal caps are painted over the ends of the body, not added outside it, so 2.6 of
        // the 4.8 length keeps the colour of its kind.
        const double cap = 1.1;
        if (horizontal) {
            fillLead(p, QRectF(body.left(), body.top(), cap, body.height()));
            fillLead(p, QRectF(body.right() - cap, body.top(), cap, body.height()));
        } else {
            fillLead(p, QRectF(body.left(), body.top(), body.width(), cap));
            fillLead(p, QRectF(body.left(), body.bottom() - cap, body.width(), cap));
        }
        if (kind == ChipKind::Led)
            p.fillRect(around(centre, 1.2, 1.2), QColor(120, 200, 90));
    });
}

// The footprint reaches 4 above and 3 below the body, just enough to take in the wide tab on top
// and the three leads underneath, so these cast a shadow too. Change those depths together with
// the lead rectangles.
void addSot223(PartList &parts, QPointF centre, const QString &marking)
{
    const QRectF body = around(centre, 13, 7);
    parts.add(body.adjusted(0, -4, 0, 3), 1.0, [=](QPainter &p) {
        fillLead(p, QRectF(centre.x() - 5, body.top() - 4, 10, 4));
        for (int i = -1; i <= 1; ++i)
            fillLead(p, QRectF(centre.x() + i * 4.4 - 1, body.bottom(), 2, 3));
        drawEpoxyBody(p, body, false);
        drawMarking(p, body, {marking}, 0);
    });
}

void addSot23(PartList &parts, QPointF centre)
{
    const QRectF body = around(centre, 6, 3.6);
    parts.add(body, 0.6, [=](QPainter &p) {
        // One lead sits centred above the body and two below it, centred 2 to the left and right.
        // The footprint is the body alone, so the leads add nothing to the shadow.
        fillLead(p, QRectF(centre.x() - 0.6, body.top() - 1.6, 1.2, 1.6));
        fillLead(p, QRectF(centre.x() - 2.6, body.bottom(), 1.2, 1.6));
        fillLead(p, QRectF(centre.x() + 1.4, body.bottom(), 1.2, 1.6));
        drawEpoxyBody(p, body, false);
    });
}

void addCrystal(PartList &parts, const QRectF &body, const QString &marking)
{
    parts.add(body, 1.4, [=](QPainter &p) {
        QLinearGradient metal(body.topLeft(), body.bottomRight());
        metal.setColorAt(0, QColor(236, 236, 232));
        metal.setColorAt(0.45, QColor(170, 172, 170));
        metal.setColorAt(1, QColor(120, 122, 122));
        p.setPen(QPen(QColor(96, 96, 96), 0.5));
        p.setBrush(metal);
        p.drawRoundedRect(body, 1.5, 1.5);
        // The metal brush is still set, so the inner rectangle is filled again. The gradient is
        // tied to picture coordinates, not to the shape, so the fill matches what lies beneath and
        // only the pale outline shows.
        p.setPen(QPen(QColor(255, 255, 255, 110), 0.5));
        p.drawRoundedRect(body.adjusted(1.2, 1.2, -1.2, -1.2), 1, 1);
        drawLabel(p, body.center(), marking, body.height() * 0.26, QColor(70, 70, 70));
    });
}

void addElectrolytic(PartList &parts, QPointF centre, double radius)
{
    QPainterPath footprint;
    footprint.addEllipse(centre, radius, radius);
    parts.add(footprint, 4.0, [=](QPainter &p) {
        // Black plastic base, then the aluminium can with its dark printed band and vent.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(28, 28, 28));
        // The square base is slightly wider than the can and shifted down, so it shows mainly at
        // the corners and the lower edge. For radius 10 it measures 21 across and sits 1.5 lower.
        p.drawRect(around(centre + QPointF(0, radius * 0.15), radius * 2.1, radius * 2.1));
        QRadialGradient can(centre - QPointF(radius * 0.35, radius * 0.4), radius * 1.4);
        can.setColorAt(0, QColor(246, 246, 244));
        can.setColorAt(0.55, QColor(182, 184, 186));
        can.setColorAt(1, QColor(110, 112, 116));
        p.setBrush(can);
        p.drawEllipse(centre, radius, radius);
        QPainterPath band;
        band.moveTo(centre);
        // Qt measures angles counterclockwise from three o'clock, so 200 plus a sweep of 70 ends
        // at six o'clock. Starting from the centre and closing the path turns the arc into a wedge
        // at the lower left.
        band.arcTo(around(centre, radius * 2, radius * 2), 200, 70);
        band.closeSubpath();
        p.setBrush(QColor(30, 40, 90, 220));
        p.drawPath(band);
        p.setPen(QPen(QColor(90, 90, 94), 0.7));
        p.drawLine(centre + QPointF(-radius * 0.55, 0), centre + QPointF(radius * 0.55, 0));
        p.drawLine(centre + QPointF(0, -radius * 0.55), centre + QPointF(0, radius * 0.55));
        p.setPen(QPen(QColor(250, 250, 250, 120), 0.8));
        // Without this the ring would be filled with the band's dark blue and hide the can.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, radius * 0.82, radius * 0.82);
    });
}

// The label text is fixed here, so every inductor added this way reads the same.
void addInductor(PartList &parts, const QRectF &body)
{
    parts.add(body, 2.5, [=](QPainter &p) {
        QLinearGradient ferrite(body.topLeft(), body.bottomRight());
        ferrite.setColorAt(0, QColor(92, 92, 96));
        ferrite.setColorAt(1, QColor(40, 40, 44));
        p.setPen(Qt::NoPen);
        p.setBrush(ferrite);
        p.drawRoundedRect(body, 2.2, 2.2);
        p.setBrush(QColor(60, 60, 64));
        p.drawEllipse(body.center(), body.width() * 0.3, body.height() * 0.3);
        drawLabel(p, body.center(), QStringLiteral("100"), body.height() * 0.22, QColor(170, 170, 170));
    });
}

void addPowerModule(PartList &parts, const QRectF &body, const QStringList &marking)
{
    parts.add(body, 5.0, [=](QPainter &p) {
        QLinearGradient shade(body.topLeft(), body.bottomLeft());
        shade.setColorAt(0, QColor(58, 58, 62));
        shade.setColorAt(1, QColor(22, 22, 24));
        p.setPen(QPen(QColor(80, 80, 84), 0.6));
        p.setBrush(shade);
        p.drawRoundedRect(body, 1.2, 1.2);
        // The lines are centred as a block, and the first is bold and larger. With a body height
        // of 50 and three lines, they sit at -11, 0 and 11 from the centre, with sizes 10, 7 and
        // 7.
        for (int i = 0; i < marking.size(); ++i)
            drawLabel(p, body.center() + QPointF(0, (i - (marking.size() - 1) / 2.0) * body.height() * 0.22),
                      marking[i], body.height() * (i == 0 ? 0.2 : 0.14), QColor(222, 222, 218), i == 0);
    });
}

void addDipSwitch(PartList &parts, const QRectF &body, int positions)
{
    parts.add(body, 1.8, [=](QPainter &p) {
        // The extra 0.6 leaves a margin of 0.3 slot at each end. A width of 86 with 8 positions
        // gives slot 10: the first recess runs from 4.2 to 11.8 and its lead from 6 to 10, both
        // centred on 8. The 0.8 and 0.3 used below depend on this margin.
        const double slot = body.width() / (positions + 0.6);
        for (int i = 0; i < positions; ++i) {
            const double x = body.left() + (i + 0.8) * slot - slot * 0.2;
            fillLead(p, QRectF(x, body.top() - 1.6, slot * 0.4, 1.6));
            fillLead(p, QRectF(x, body.bottom(), slot * 0.4, 1.6));
        }
        QLinearGradient plastic(body.topLeft(), body.bottomRight());
        plastic.setColorAt(0, QColor(60, 110, 215));
        plastic.setColorAt(1, QColor(22, 58, 150));
        p.setPen(QPen(QColor(16, 36, 96), 0.4));
        p.setBrush(plastic);
        p.drawRect(body);
        for (int i = 0; i < positions; ++i) {
            const QRectF recess(body.left() + (i + 0.3) * slot + slot * 0.12, body.top() + body.height() * 0.2,
                                slot * 0.76, body.height() * 0.62);
            p.fillRect(recess, QColor(14, 22, 48));
            // The lever fills most of the recess's lower half, leaving a thin dark gap beneath it.
            // Every position gets the same lever setting.
            const QRectF lever(recess.left() + 0.3, recess.bottom() - recess.height() * 0.5, recess.width() - 0.6,
                               recess.height() * 0.46);
            p.fillRect(lever, QColor(236, 236, 230));
            p.fillRect(QRectF(lever.left(), lever.top(), lever.width(), 0.5), QColor(255, 255, 255));
        }
        p.setPen(QPen(QColor(210, 220, 240), 0.3));
        p.drawLine(QPointF(body.left() + 1, body.top() + 0.9), QPointF(body.left() + 3, body.top() + 0.9));
    });
}

void addJumper(PartList &parts, const QRectF &base)
{
    parts.add(base, 2.5, [=](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(26, 26, 28));
        p.drawRect(base);
        const double pitch = base.width() / 3;
        for (int i = 0; i < 3; ++i) {
            const QPointF pin(base.left() + (i + 0.5) * pitch, base.center().y());
            p.fillRect(around(pin, pitch * 0.46, pitch * 0.46), QColor(206, 164, 60));
            p.fillRect(around(pin - QPointF(0.4, 0.4), pitch * 0.14, pitch * 0.14), QColor(244, 214, 130));
        }
        // The shunt on pins 2 and 3, with a grip ridge and a glint on its top.
        const QRectF shunt(base.left() + pitch * 1.05, base.top() - 0.8, pitch * 1.9, base.height() + 1.6);
        QLinearGradient shade(shunt.topLeft(), shunt.bottomRight());
        shade.setColorAt(0, QColor(60, 70, 150));
        shade.setColorAt(1, QColor(20, 24, 70));
        p.setBrush(shade);
        p.drawRoundedRect(shunt, 0.8, 0.8);
        p.fillRect(QRectF(shunt.right() - 1.6, shunt.top() + 0.6, 0.9, shunt.height() - 1.2), QColor(18, 20, 56));
        p.fillRect(QRectF(shunt.left() + 0.8, shunt.top() + 0.6, shunt.width() - 3, 0.6), QColor(140, 150, 220));
    });
}

void addTestPoint(PartList &parts, QPointF centre)
{
    QPainterPath footprint;
    footprint.addEllipse(centre, 1.6, 1.6);
    parts.add(footprint, 0.2, [=](QPainter &p) {
        QRadialGradient solder(centre - QPointF(0.5, 0.5), 2);
        solder.setColorAt(0, QColor(250, 250, 246));
        solder.setColorAt(1, QColor(150, 150, 146));
        p.setPen(Qt::NoPen);
        p.setBrush(solder);
        p.drawEllipse(centre, 1.5, 1.5);
    });
}

// The bars are decoration: they come from a generator with a fixed seed, created anew on each
// paint, and do not encode the text printed below them.
void addBarcodeLabel(PartList &parts, const QRectF &label, const QString &text)
{
    parts.add(label, 0.2, [=](QPainter &p) {
        p.fillRect(label, QColor(240, 240, 234));
        Rng bars(0xBA7C0DE);
        double x = label.left() + 3;
        const QRectF code(label.left(), label.top() + 2, label.width(), label.height() * 0.55);
        // Each step moves past one bar and one gap. The test looks at where a bar starts, so
        // stopping 4 before the right edge leaves room for the width of the last bar.
        while (x < label.right() - 4) {
            const double width = 0.5 + bars.below(3) * 0.45;
            p.fillRect(QRectF(x, code.top(), width, code.height()), QColor(24, 24, 24));
            x += width + 0.5 + bars.below(3) * 0.45;
        }
        drawLabel(p, QPointF(label.center().x(), label.bottom() - label.height() * 0.2), text,
                  label.height() * 0.2, QColor(30, 30, 30));
    });
}

void addOutputConnector(PartList &parts, const QRectF &body)
{
    // The body rectangle covers only the moulded part. The footprint adds 8 on the left for the
    // shell and 8 above and below for the brackets, which matches how far the shapes drawn below
    // reach.
    parts.add(body.adjusted(-8, -8, 0, 8), 6.0, [=](QPainter &p) {
        // Metal board-lock brackets at both ends, the shell along the bracket, the moulded body behind it.
        for (double y : {body.top() - 8, body.bottom() - 6}) {
            // Each plate is 14 high, of which 8 lie outside the body and 6 overlap it. The moulded
            // part is drawn 6 shorter at both ends, so it fits exactly between the plates.
            const QRectF plate(body.left() - 8, y, body.width() + 6, 14);
            QLinearGradient steel(plate.topLeft(), plate.bottomRight());
            steel.setColorAt(0, QColor(222, 222, 218));
            steel.setColorAt(1, QColor(132, 134, 134));
            p.setPen(QPen(QColor(100, 100, 100), 0.5));
            p.setBrush(steel);
            p.drawRect(plate);
            QRadialGradient rivet(plate.center() - QPointF(0.8, 0.8), 4);
            rivet.setColorAt(0, QColor(250, 250, 250));
            rivet.setColorAt(1, QColor(120, 120, 120));
            p.setBrush(rivet);
            p.drawEllipse(plate.center(), 3.2, 3.2);
        }
        // Both gradient points share the same y, so the colour changes only from left to right and
        // the y value itself does not matter.
        QLinearGradient shell(QPointF(body.left() - 8, 0), QPointF(body.left(), 0));
        shell.setColorAt(0, QColor(150, 152, 154));
        shell.setColorAt(0.4, QColor(236, 236, 234));
        shell.setColorAt(1, QColor(120, 122, 124));
        p.setPen(Qt::NoPen);
        p.fillRect(QRectF(body.left() - 8, body.top() + 4, 8, body.height() - 8), shell);
        QLinearGradient plastic(body.topLeft(), body.topRight());
        plastic.setColorAt(0, QColor(56, 56, 58));
        plastic.setColorAt(0.3, QColor(34, 34, 36));
        plastic.setColorAt(1, QColor(20, 20, 22));
        p.fillRect(QRectF(body.left(), body.top() + 6, body.width(), body.height() - 12), plastic);
        p.setPen(QPen(QColor(62, 62, 64), 0.5));
        // Ribs are 5 apart and stop short of the right edge: a body 30 wide gets five, at 5, 10,
        // 15, 20 and 25.
        for (double x = body.left() + 5; x < body.right() - 2; x += 5)
            p.drawLine(QPointF(x, body.top() + 8), QPointF(x, body.bottom() - 8));
        drawLabel(p, body.center(), QStringLiteral("DB37"), 5, QColor(90, 90, 92), true, 90);
    });
}

// The outline starts at y = -2, beyond the picture's top edge, so its upper border stays out of
// view. Near the bottom it tapers to a tongue 4 wide: with left 0, right 20 and bottom 260 the
// sides run straight to 246, narrow to 8 and 12 at 254, and end at 262. Its lift of 7 is the
// largest used here, so its shadow is the longest and darkest.
void addBracket(PartList &parts, double left, double right, double bottom)
{
    QPainterPath outline;
    outline.moveTo(left, -2);
    outline.lineTo(right, -2);
    outline.lineTo(right, bottom - 14);
    outline.lineTo((left + right) / 2 + 2, bottom - 6);
    outline.lineTo((left + right) / 2 + 2, bottom + 2);
    outline.lineTo((left + right) / 2 - 2, bottom + 2);
    outline.lineTo((left + right) / 2 - 2, bottom - 6);
    outline.lineTo(left, bottom - 14);
    outline.closeSubpath();
    parts.add(outline, 7.0, [=](QPainter &p) {
        QLinearGradient plating(QPointF(left, 0), QPointF(right, 0));
        plating.setColorAt(0, QColor(128, 130, 134));
        plating.setColorAt(0.35, QColor(232, 234, 236));
        plating.setColorAt(0.6, QColor(196, 198, 202));
        plating.setColorAt(1, QColor(110, 112, 116));
        p.setPen(QPen(QColor(86, 88, 90), 0.5));
        p.setBrush(plating);
        p.drawPath(outline);
    });
}
