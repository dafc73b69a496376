// What the card's parts look like from above, in picture coordinates (one unit = one picture pixel).
#pragma once

#include "PartList.h"

#include <QColor>
#include <QStringList>

// Small text drawn centred at a point; size in picture pixels, angle in degrees.
void drawLabel(QPainter &painter, QPointF centre, const QString &text, double size, const QColor &colour,
               bool bold = false, double angle = 0);

enum class ChipKind { Resistor, Capacitor, Led };

void addQuadFlat(PartList &parts, const QRectF &body, int leadsPerSide, const QStringList &marking);
// Leads along the long sides; a vertical body has them left and right.
void addSmallOutline(PartList &parts, const QRectF &body, int leadsPerSide, const QStringList &marking);
void addChip(PartList &parts, QPointF centre, bool horizontal, ChipKind kind);
void addSot223(PartList &parts, QPointF centre, const QString &marking);
void addSot23(PartList &parts, QPointF centre);
void addCrystal(PartList &parts, const QRectF &body, const QString &marking);
void addElectrolytic(PartList &parts, QPointF centre, double radius);
void addInductor(PartList &parts, const QRectF &body);
void addPowerModule(PartList &parts, const QRectF &body, const QStringList &marking);
// Slide switches in a row, levers at the OFF side (bottom); ON is at the top edge.
void addDipSwitch(PartList &parts, const QRectF &body, int positions);
// Three pins in a row; the shunt joins the middle pin with the right one.
void addJumper(PartList &parts, const QRectF &base);
void addTestPoint(PartList &parts, QPointF centre);
void addBarcodeLabel(PartList &parts, const QRectF &label, const QString &text);
void addOutputConnector(PartList &parts, const QRectF &body);
void addBracket(PartList &parts, double left, double right, double bottom);
