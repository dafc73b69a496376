#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Layout steps of the windows built in code.

// Gives a window's client area a new size and lays out its anchored controls at once, also
// while the window is hidden (Qt would otherwise hold the resize back until it is shown).
void ResizeClient(QWidget *window, const QSize &size);

// Moves the visible child controls so that their bounding box starts at the client origin and
// makes the client area exactly the size of that box.
void FitToControls(QWidget *window);

// Puts the control along its parent's top edge across the full width, at its present height,
// and keeps it there when the parent resizes.
void AlignToTop(QWidget *control);

// Top left corner of a window of outer size `outer` at the right edge of `free` (the part of the
// main window's client area below its menu bar, in screen coordinates) and at its top, moved as
// little as needed to lie wholly on the work area `workArea`.
QPoint BelowMenuAtRight(const QRect &free, const QSize &outer, const QRect &workArea);

// Places a window where it covers neither the main window's menus nor its title bar: at the
// right of its client area below the menu bar, on the screen (the main window's frame stands
// for the window's own until that is known). The window follows while the main window moves or
// changes size, as a window manager frames and maximizes it after start-up, until the window is
// moved elsewhere.
void PlaceBelowMenu(QWidget *window, QWidget *mainWindow);
