/*
 * Paints a circuit card lying on paper, in units of the photo that a whole-number scale enlarges.
 * drawCardArtwork first collects the parts in a list, then paints from the bottom up: paper,
 * board, copper, bare contacts and printing, then the parts' shadows and the parts themselves.
 * Copper, printing and parts each state their positions, often as the same numbers, so moving a
 * component means changing all of them. One random generator with a fixed seed serves the copper
 * and then the mottle, so an extra draw changes what follows.
 */
#include "CardArtwork.h"

#include "PartList.h"
#include "Parts.h"
#include "Rng.h"
#include "Traces.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

// Board outline: the bracket side at the left, the edge connector tab at the bottom.
constexpr double BoardLeft = 17;
// The y axis points down, so the bottom edge has the larger value; the tab reaches 22 units
// further, to 272.
constexpr double BoardBottom = 250;
constexpr double TabLeft = 126, TabRight = 193, TabBottom = 272;
// A pitch of 3.0 and a width of 2.1 leave 0.9 between neighbouring fingers.
constexpr double FingerPitch = 3.0, FingerWidth = 2.1;
// The notch is 5.6 wide and lies in the gap between the two groups of fingers that fingerTops lays
// out.
constexpr double NotchLeft = 162.2, NotchRight = 167.8;

// Besides filling the board, this colour draws the clearance around traces, so the two must stay
// the same.
const QColor Mask(26, 88, 50);
const QColor CopperUnderMask(44, 118, 66);
const QColor PourUnderMask(34, 102, 58);
const QColor Silk(232, 234, 224);

// Where the user sets the card up; the setup guide's circles lie over these.
constexpr double RangeBankLeftX = 269, RangeBankLeftY = 80;
// These are the centres of the banks. Eight switches at a pitch of 17 span 136, so this bank runs
// from y = 4 to 140 and the left one from 12 to 148.
constexpr double RangeBankRightX = 499, RangeBankRightY = 72;
// Used for both the jumper and the frame and labels printed around it, which keeps them together.
const QRectF LogicHighJumper(560.5, 4.5, 24, 8);

constexpr int SwitchesPerBank = 8;
constexpr double SwitchPitch = 17;
const QSizeF SwitchBody(24, 12);

// Body of one switch, counted from 0 at the top and centred in its slot. For the left bank, index
// 0 gives top = 80 - 68 + 0 + 2.5 = 14.5, and x runs from 257 to 281.
QRectF switchBody(double centreX, double centreY, int index)
{
    const double top = centreY - SwitchPitch * SwitchesPerBank / 2 + index * SwitchPitch + (SwitchPitch - SwitchBody.height()) / 2;
    return {centreX - SwitchBody.width() / 2, top, SwitchBody.width(), SwitchBody.height()};
}

// Runs clockwise from the top left. The top and right edges lie 2 units outside the photo, so
// neither a cut edge nor a shadow shows there.
QPainterPath boardOutline()
{
    QPainterPath board;
    board.moveTo(BoardLeft, -2);
    board.lineTo(PhotoWidth + 2, -2);
    board.lineTo(PhotoWidth + 2, BoardBottom);
    board.lineTo(TabRight, BoardBottom);
    board.lineTo(TabRight, TabBottom - 2);
    board.lineTo(TabRight - 2, TabBottom);
    board.lineTo(NotchRight, TabBottom);
    board.lineTo(NotchRight, TabBottom - 15);
    // Rounds off the notch. The box is 5.6 square with its centre at TabBottom - 15, where the
    // line before ends; the 17.8 is 15 plus the radius 2.8, so a new notch width needs a new
    // number here. Angles count anticlockwise from the right, so the half turn passes over the top
    // to the left side.
    board.arcTo(QRectF(NotchLeft, TabBottom - 17.8, NotchRight - NotchLeft, NotchRight - NotchLeft), 0, 180);
    board.lineTo(NotchLeft, TabBottom);
    board.lineTo(TabLeft + 2, TabBottom);
    board.lineTo(TabLeft, TabBottom - 2);
    board.lineTo(TabLeft, BoardBottom);
    board.lineTo(BoardLeft, BoardBottom);
    board.closeSubpath();
    return board;
}

// Top centres of the contact fingers, shared by drawFingers and the traces leading up from them so
// that both line up. Eleven stand left of the notch, the last ending at 161.1 against the notch's
// 162.2, and seven right of it, from 169 to 189.1.
std::vector<QPointF> fingerTops()
{
    std::vector<QPointF> tops;
    for (int i = 0; i < 18; ++i) {
        const double left = i < 11 ? TabLeft + 3 + i * FingerPitch : NotchRight + 1.2 + (i - 11) * FingerPitch;
        tops.emplace_back(left + FingerWidth / 2, 254);
    }
    return tops;
}

void drawPaper(QPainter &p)
{
    QLinearGradient paper(0, 0, PhotoWidth, PhotoHeight);
    paper.setColorAt(0, QColor(236, 236, 232));
    paper.setColorAt(1, QColor(204, 204, 200));
    // Covers the whole image. A new QImage has undefined pixels, so this has to come before all
    // other painting.
    p.fillRect(QRectF(0, 0, PhotoWidth, PhotoHeight), paper);
}

void drawBoardShadow(QPainter &p)
{
    // The board lies a little above the paper: a soft dark rim below and to the right of its edge.
    for (int i = 6; i >= 1; --i) {
        // Six faint copies are laid over each other, from an offset of (2.1, 3) down to (0.35,
        // 0.5). Where they all overlap they darken most, and outwards they fade. The board painted
        // afterwards leaves just the rim visible.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawPath(boardOutline().translated(i * 0.35, i * 0.5));
    }
}

void drawMottle(QPainter &p, Rng &rng)
{
    // Solder mask is never perfectly even: a coarse noise field, smoothly enlarged.
    QImage field(150, 70, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < field.height(); ++y)
        for (int x = 0; x < field.width(); ++x) {
            const int alpha = int(rng.uniform(0, 16));
            // Each cell is either black or white with an alpha of at most 15, so it darkens or
            // lightens the mask slightly.
            const int level = rng.uniform() < 0.5 ? 0 : 255;
            // The format is premultiplied, so a colour channel must not exceed the alpha; level *
            // alpha / 255 gives 0 for black and exactly alpha for white.
            field.setPixel(x, y, qRgba(level * alpha / 255, level * alpha / 255, level * alpha / 255, alpha));
        }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The field covers the whole photo, so the clip keeps the mottle off the paper.
    p.setClipPath(boardOutline());
    p.drawImage(QRectF(0, 0, PhotoWidth, PhotoHeight), field);
    p.restore();
}

// Strokes the path twice: first 1.2 wider in the mask colour, then in copper. That leaves 0.6 of
// clearance on either side, which separates a trace from the pour and from traces it crosses, so
// later traces seem to pass over earlier ones. The brush is off because an open path would
// otherwise be filled.
void strokeCopper(QPainter &p, const QPainterPath &path, double width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Mask, width + 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(path);
    p.setPen(QPen(CopperUnderMask, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(path);
}

void drawVia(QPainter &p, QPointF centre)
{
    p.setPen(Qt::NoPen);
    p.setBrush(CopperUnderMask.lighter(125));
    p.drawEllipse(centre, 1.6, 1.6);
    p.setBrush(QColor(12, 40, 22));
    p.drawEllipse(centre, 0.7, 0.7);
}

// Lays the pour first, then the trace bundles, then the vias on top. The two point lists given to
// a bundle have equal counts, such as 4 * 7 = 28 amplifier leads for 28 connector pins, so
// changing one loop means changing its partner. Chip positions repeat those in placeParts.
void drawCopper(QPainter &p, Rng &rng)
{
    // Ground pour along the lower edge and at the power corner.
    QPainterPath pour;
    pour.addRect(QRectF(198, 214, PhotoWidth - 198, BoardBottom - 214 - 3));
    pour.addRect(QRectF(528, 160, PhotoWidth - 528, 60));
    pour.addRect(QRectF(BoardLeft + 3, 236, TabLeft - BoardLeft - 8, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(PourUnderMask);
    p.drawPath(pour.simplified());

    // Connector to the output amplifiers.
    std::vector<QPointF> connector = pointsAlong({54, 40}, {0, 170.0 / 27}, 28);
    std::vector<QPointF> amplifierInputs;
    for (int chip = 0; chip < 4; ++chip)
        for (int lead = 0; lead < 7; ++lead)
            amplifierInputs.emplace_back(82, 30 + chip * 48 + (lead + 0.5) * 22.0 / 7);
    strokeCopper(p, horizontalBundle(connector, amplifierInputs, 60), 0.8);

    // Amplifiers to the converters.
    std::vector<QPointF> amplifierOutputs, converterInputs;
    // The two outer leads of the seven stay unconnected, which leaves 4 * 5 = 20 traces for the 2
    // * 10 converter inputs.
    for (int chip = 0; chip < 4; ++chip)
        for (int lead = 1; lead < 6; ++lead)
            amplifierOutputs.emplace_back(97, 30 + chip * 48 + (lead + 0.5) * 22.0 / 7);
    // 24 and 98 are the tops of the two converters in placeParts. Twelve leads on a side of 22 sit
    // at multiples of 22 / 13, which leaves one pitch free at either end.
    for (int dac = 0; dac < 2; ++dac)
        for (int lead = 1; lead <= 10; ++lead)
            converterInputs.emplace_back(129.5, (dac == 0 ? 24 : 98) + lead * 22.0 / 13);
    strokeCopper(p, horizontalBundle(amplifierOutputs, converterInputs, 116), 0.8);

    // Converters to the left switch bank.
    std::vector<QPointF> converterOutputs, leftBank;
    for (int dac = 0; dac < 2; ++dac)
        for (int lead = 1; lead <= 12; ++lead)
            converterOutputs.emplace_back(156.5, (dac == 0 ? 24 : 98) + lead * 22.0 / 13);
    // Three traces per switch, 2.5, 6 and 9.5 below the top of a body 12 high, make 24 to match
    // the converter outputs.
    for (int i = 0; i < SwitchesPerBank; ++i)
        for (int pin = 0; pin < 3; ++pin)
            leftBank.emplace_back(252, switchBody(RangeBankLeftX, RangeBankLeftY, i).top() + 2.5 + pin * 3.5);
    strokeCopper(p, horizontalBundle(converterOutputs, leftBank, 205), 0.8);

    // Edge connector lanes up to the bridge.
    std::vector<QPointF> bridgeBottom;
    // Leads 4 to 21 make 18, one for each finger.
    for (int lead = 4; lead < 22; ++lead)
        bridgeBottom.emplace_back(136 + lead * 38.0 / 26, 201);
    strokeCopper(p, verticalBundle(fingerTops(), bridgeBottom, 244), 0.8);

    // Bridge to the logic device, under the left bank.
    std::vector<QPointF> bridgeRight, logicBottom;
    for (int lead = 5; lead < 21; ++lead)
        bridgeRight.emplace_back(176.5, 160 + lead * 38.0 / 26);
    for (int i = 0; i < 16; ++i)
        logicBottom.emplace_back(349 + i * 2.48, 83);
    strokeCopper(p, cornerBundle(bridgeRight, logicBottom, 6), 0.8);

    // Logic device to both switch banks.
    std::vector<QPointF> logicLeft, logicRight, rightBank, leftBankRear;
    // Every second lead from 2 to 34 gives 17 points on either side, as many as each bank gets
    // below.
    for (int lead = 2; lead < 35; lead += 2) {
        logicLeft.emplace_back(343.5, 34 + lead * 46.0 / 37);
        logicRight.emplace_back(394.5, 34 + lead * 46.0 / 37);
    }
    for (int i = 0; i < 17; ++i) {
        leftBankRear.emplace_back(300, 26 + i * 6.2);
        rightBank.emplace_back(484, 10 + i * 7.4);
    }
    strokeCopper(p, horizontalBundle(logicLeft, leftBankRear, 330), 0.8);
    strokeCopper(p, horizontalBundle(logicRight, rightBank, 420), 0.8);

    // Supply rails from the converter module.
    QPainterPath rails;
    // Two separate rails in one path; the second moveTo keeps them from being joined.
    rails.moveTo(530, 64);
    rails.lineTo(470, 124);
    rails.lineTo(470, 182);
    rails.moveTo(540, 110);
    rails.lineTo(540, 150);
    rails.lineTo(445, 150);
    rails.lineTo(430, 165);
    strokeCopper(p, rails, 2.6);

    for (const QPointF &end : leftBankRear)
        drawVia(p, end);
    // Seventy tries, not seventy vias: points in the middle area, where the large lettering goes,
    // are dropped. The random numbers are drawn before that test, so moving the area does not
    // shift the later points.
    for (int i = 0; i < 70; ++i) {
        const QPointF at(rng.uniform(200, 590), rng.uniform(150, 240));
        if (!QRectF(240, 150, 240, 70).contains(at))
            drawVia(p, at);
    }
}

void drawFingers(QPainter &p)
{
    int index = 0;
    for (const QPointF &top : fingerTops()) {
        // One finger starts 3 units lower. Its height shrinks by the same 3, so the lower end
        // stays level with the others at 270.8.
        const bool shorter = index == 16;
        const QRectF finger(top.x() - FingerWidth / 2, top.y() + (shorter ? 3 : 0), FingerWidth,
                            TabBottom - 1.2 - top.y() - (shorter ? 3 : 0));
        QLinearGradient gold(finger.topLeft(), finger.topRight());
        gold.setColorAt(0, QColor(190, 146, 52));
        gold.setColorAt(0.45, QColor(250, 222, 132));
        gold.setColorAt(1, QColor(176, 132, 44));
        p.fillRect(finger, gold);
        ++index;
    }
}

void drawSilkscreen(QPainter &p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Silk, 0.55));
    for (double centreX : {RangeBankLeftX, RangeBankRightX}) {
        // The bank is told apart by comparing doubles for equality, which works because the loop
        // runs over the very same constants.
        const double centreY = centreX == RangeBankLeftX ? RangeBankLeftY : RangeBankRightY;
        // The left bank is labelled SW1 to SW8 and the right one SW9 to SW16.
        const int first = centreX == RangeBankLeftX ? 1 : 9;
        for (int i = 0; i < SwitchesPerBank; ++i) {
            const QRectF body = switchBody(centreX, centreY, i);
            // Bodies are 5 apart, so growing each frame by 2.4 up and down leaves 0.2 between
            // neighbours; a larger margin would make them overlap.
            p.drawRect(body.adjusted(-1.5, -2.4, 1.5, 2.4));
            drawLabel(p, QPointF(body.left() - 6.5, body.center().y()), QStringLiteral("SW%1").arg(first + i), 3.4,
                      Silk, true);
            drawLabel(p, QPointF(body.left() + 2.2, body.top() - 3.6), QStringLiteral("ON"), 2.4, Silk, true);
        }
    }
    p.drawRect(LogicHighJumper.adjusted(-1.2, -1.6, 1.2, 1.6));
    drawLabel(p, QPointF(LogicHighJumper.left() - 7, LogicHighJumper.center().y()), QStringLiteral("3.3V"), 3.6, Silk, true);
    drawLabel(p, QPointF(LogicHighJumper.right() + 6, LogicHighJumper.center().y()), QStringLiteral("5V"), 3.6, Silk, true);
    drawLabel(p, QPointF(LogicHighJumper.center().x(), 20), QStringLiteral("JP1  LOGIC HI"), 3.4, Silk, true);

    drawLabel(p, QPointF(263, 168), QStringLiteral("ORVAL"), 12, Silk, true);
    drawLabel(p, QPointF(263, 182), QStringLiteral("VANTOR-8/16"), 6, Silk, true);
    drawLabel(p, QPointF(263, 191), QStringLiteral("PCIe ANALOG OUTPUT  REV B"), 3.6, Silk);
    drawLabel(p, QPointF(62, 12), QStringLiteral("J1"), 4, Silk, true);
    drawLabel(p, QPointF(89.5, 24), QStringLiteral("U1"), 3.6, Silk, true);
    drawLabel(p, QPointF(143, 18), QStringLiteral("U5"), 3.6, Silk, true);
    drawLabel(p, QPointF(143, 92), QStringLiteral("U6"), 3.6, Silk, true);
    drawLabel(p, QPointF(155, 153), QStringLiteral("U7"), 3.6, Silk, true);
    drawLabel(p, QPointF(369, 26), QStringLiteral("U8"), 3.6, Silk, true);
    drawLabel(p, QPointF(560, 38), QStringLiteral("PS1"), 3.6, Silk, true);
    drawLabel(p, QPointF(536, 100), QStringLiteral("L1"), 3.6, Silk, true);
    drawLabel(p, QPointF(316, 96), QStringLiteral("Y1"), 3.6, Silk, true);
    drawLabel(p, QPointF(579, 230), QStringLiteral("PWR"), 3.2, Silk, true);
    drawLabel(p, QPointF(40, 243), QStringLiteral("94V-0  E301712"), 3.2, Silk);
    // Pin-one corner marks next to the large packages.
    p.setPen(QPen(Silk, 0.8));
    // Each mark starts 5 units left of and above a quad package's corner: the package at (132, 24)
    // has its mark at (127, 19). Move them together.
    for (const QPointF &corner : {QPointF(127, 19), QPointF(127, 93), QPointF(131, 155), QPointF(341, 29)})
        p.drawLine(corner, corner + QPointF(3, 0));
}

// Fills the list without painting, so it needs no painter. Traces and labels for these parts are
// drawn elsewhere from their own coordinates and do not follow a part moved here.
void placeParts(PartList &parts)
{
    addBracket(parts, 5, 15, 264);
    addOutputConnector(parts, QRectF(27, 22, 26, 206));

    for (int chip = 0; chip < 4; ++chip) {
        const double top = 30 + chip * 48;
        // The body spans x = 84 to 95, while the traces in drawCopper end at 82 and start again at
        // 97, leaving room for the leads.
        addSmallOutline(parts, QRectF(84, top, 11, 22), 7, {QStringLiteral("KA4064"), QStringLiteral("2241")});
        for (int i = 0; i < 4; ++i) {
            addChip(parts, QPointF(104, top + 2 + i * 5.6), true, ChipKind::Resistor);
            addChip(parts, QPointF(111, top + 4 + i * 5.6), true, i % 2 ? ChipKind::Capacitor : ChipKind::Resistor);
        }
    }
    for (double top : {24.0, 98.0}) {
        addQuadFlat(parts, QRectF(132, top, 22, 22), 12,
                    {QStringLiteral("KD5668"), QStringLiteral("ORVAL"), QStringLiteral("2319")});
        for (int i = 0; i < 3; ++i) {
            addChip(parts, QPointF(124, top + 4 + i * 7), false, ChipKind::Capacitor);
            addChip(parts, QPointF(162, top + 2 + i * 8), false, ChipKind::Capacitor);
        }
        addSmallOutline(parts, QRectF(176, top + 30, 12, 8), 4, {QStringLiteral("REF50")});
        addChip(parts, QPointF(194, top + 34), false, ChipKind::Capacitor);
    }
    addQuadFlat(parts, QRectF(136, 160, 38, 38), 25,
                {QStringLiteral("KB2410"), QStringLiteral("ORVAL"), QStringLiteral("1342 A2")});
    for (int i = 0; i < 5; ++i) {
        addChip(parts, QPointF(130 + i * 5, 209), true, ChipKind::Capacitor);
        addChip(parts, QPointF(182, 202 + i * 6), false, ChipKind::Capacitor);
    }
    addSot23(parts, QPointF(110, 222));
    addSot23(parts, QPointF(196, 160));

    // Uses the same switchBody as the printing and the copper, so the switches land inside their
    // frames and on their traces.
    for (double centreX : {RangeBankLeftX, RangeBankRightX}) {
        const double centreY = centreX == RangeBankLeftX ? RangeBankLeftY : RangeBankRightY;
        for (int i = 0; i < SwitchesPerBank; ++i) {
            const QRectF body = switchBody(centreX, centreY, i);
            addDipSwitch(parts, body, 4);
            addChip(parts, QPointF(body.right() + 8, body.center().y() - 2.5), true, ChipKind::Resistor);
            addChip(parts, QPointF(body.right() + 8, body.center().y() + 2.5), true, ChipKind::Resistor);
        }
    }

    addQuadFlat(parts, QRectF(346, 34, 46, 46), 36,
                {QStringLiteral("ORVAL"), QStringLiteral("KC3-200"), QStringLiteral("TQ144 C4")});
    for (int i = 0; i < 6; ++i) {
        addChip(parts, QPointF(337, 38 + i * 8), false, ChipKind::Capacitor);
        addChip(parts, QPointF(350 + i * 8, 27), true, ChipKind::Capacitor);
    }
    addCrystal(parts, QRectF(308, 100, 17, 11), QStringLiteral("50.000"));
    addSmallOutline(parts, QRectF(404, 100, 12, 8), 4, {QStringLiteral("25F40")});
    addSmallOutline(parts, QRectF(424, 100, 12, 8), 4, {QStringLiteral("ISO")});
    addSot223(parts, QPointF(430, 188), QStringLiteral("1117"));
    addSot223(parts, QPointF(462, 188), QStringLiteral("1117"));
    addChip(parts, QPointF(418, 198), false, ChipKind::Capacitor);
    addChip(parts, QPointF(446, 198), false, ChipKind::Capacitor);

    addPowerModule(parts, QRectF(530, 42, 62, 44),
                   {QStringLiteral("DC/DC"), QStringLiteral("KDC-0515"), QStringLiteral("ISO 1.5kV")});
    addInductor(parts, QRectF(543, 96, 18, 18));
    addElectrolytic(parts, QPointF(552, 138), 9.5);
    addElectrolytic(parts, QPointF(580, 138), 9.5);
    addJumper(parts, LogicHighJumper);
    addChip(parts, QPointF(590, 222), true, ChipKind::Led);
    addChip(parts, QPointF(578, 222), true, ChipKind::Resistor);
    addBarcodeLabel(parts, QRectF(474, 204, 74, 24), QStringLiteral("S/N 2419-00731"));

    for (const QPointF &at : {QPointF(212, 140), QPointF(320, 140), QPointF(228, 232), QPointF(410, 232)})
        addTestPoint(parts, at);
    // Rows of small parts in the open board areas, as a placement machine leaves them.
    for (int i = 0; i < 10; ++i) {
        // i % 3 is 0 for 0, 3, 6 and 9, so four of the ten are capacitors and the rest resistors.
        addChip(parts, QPointF(232 + i * 7, 214), false, i % 3 ? ChipKind::Resistor : ChipKind::Capacitor);
        addChip(parts, QPointF(306 + i * 8, 236), true, ChipKind::Capacitor);
        addChip(parts, QPointF(330 + i * 7, 206), false, ChipKind::Resistor);
    }
    for (int i = 0; i < 3; ++i)
        addSot23(parts, QPointF(410 + i * 12, 220));
}

} // namespace

QImage drawCardArtwork(int scale)
{
    QImage image(PhotoWidth * scale, PhotoHeight * scale, QImage::Format_ARGB32_Premultiplied);
    // A constant seed, so that repeated calls start from the same random sequence.
    Rng rng(0x5EED1234);
    PartList parts;
    placeParts(parts);
    {
        // This painter lives in its own block because an image can have one active painter at a
        // time; it must be gone before the shadows work on the image directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // From here on the drawing functions use photo units, whatever the scale.
        p.scale(scale, scale);
        drawPaper(p);
        drawBoardShadow(p);
        p.setPen(Qt::NoPen);
        p.setBrush(Mask);
        p.drawPath(boardOutline());
        // The clip holds copper inside the board outline and is lifted again before the mottle,
        // which sets its own.
        p.save();
        p.setClipPath(boardOutline());
        drawCopper(p, rng);
        p.restore();
        drawMottle(p, rng);
        // The cut edge of the board catches the light.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(120, 160, 110), 0.8));
        p.drawPath(boardOutline());
        // Contacts and printing come after the mottle, so it does not dull them.
        drawFingers(p);
        drawSilkscreen(p);
    }
    // Shadows go over the finished board but under the parts. The function gets the image and not
    // a painter, so the scale has to be passed along.
    parts.paintShadows(image, scale);
    // A new painter starts from defaults, so the hints and the scale are set again.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    parts.paintParts(p);
    return image;
}
