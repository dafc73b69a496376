#pragma once
// Keeping the setup guide's windows whole on the screen, also on a screen scaled by a fraction
// (QT_SCALE_FACTOR=1.5), where rounding would otherwise take a frame past the screen's edge.
#include <QRect>

class QWidget;

// `outer` moved, and where it is larger than `area` shrunk, as little as needed to lie within `area`.
QRect FitInto(const QRect &outer, const QRect &area);

// From each showing until the window has the focus and lies whole on the screen, keeps its frame
// within the usable area of its screen (UsableArea): a window the window manager puts partly off
// the screen is moved back, and one larger than the screen shrinks to fit (its anchored controls
// follow, its text boxes scroll). A window that lies whole on the screen stays exactly where it is.
void KeepWholeOnScreen(QWidget *window);
