#pragma once
#include <QtGlobal>

class QWidget;

// Window descriptions name the fonts of the platform they were designed on and give
// their sizes in points at 96 dots per inch. These helpers make them render as designed.

// Maps "MS Sans Serif" and "Tahoma" to Liberation Sans and "Verdana" to DejaVu Sans,
// the installed faces with the closest metrics.
void UseDesignFontFamilies();

// Turns every point size set on root or its descendants into the pixel size it has at
// 96 dots per inch (8 pt -> 11 px), so the window looks the same at any screen density.
void UseDesignFontPixels(QWidget *root);

// Pixel size of a font of the given point size at 96 dots per inch.
int DesignPixelSize(qreal points);
