#pragma once
#include <QFont>
#include <QString>

class QWidget;

// Window descriptions name the fonts of the platform they were designed on and give
// their sizes in points at 96 dots per inch. These helpers make them render as designed.

// Installed family standing for a designed face: "MS Sans Serif" and "Tahoma" become
// Liberation Sans, "Verdana" DejaVu Sans (the closest metrics); other names are unchanged.
QString InstalledFontFamily(const QString &face);

// The font of a designed face at the pixel height its point size has at 96 dots per inch.
QFont DesignFont(const QString &face, qreal points, bool bold = false);

// Lets fonts that name a designed face find the installed family.
void UseDesignFontFamilies();

// Turns every point size set on root or its descendants into the pixel size it has at
// 96 dots per inch (8 pt -> 11 px), so the window looks the same at any screen density.
void UseDesignFontPixels(QWidget *root);

// Pixel size of a font of the given point size at 96 dots per inch.
int DesignPixelSize(qreal points);
