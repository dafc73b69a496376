#pragma once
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
