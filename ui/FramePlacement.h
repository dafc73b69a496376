#pragma once
// Placing a top-level window by its frame, which the window system reports only once the window
// is mapped (and, under a window manager, framed).
#include <QMargins>
#include <QPoint>
#include <QRect>

#include <functional>

class QScreen;
class QWidget;

// Where a window's frame starts, given the frame's margins.
using FrameTarget = std::function<QPoint(const QMargins &frame)>;

// Puts the window's frame where `target` says: at once, counting with `frameEstimate` until the
// window's own frame is known, and again when its real frame turns out different or `follow`
// (when given) moves or changes size. A window that has been moved elsewhere since it was put
// there (by the user) stays where it is. The placement lives as long as the window.
void PlaceWindowFrame(QWidget *window, FrameTarget target, const QMargins &frameEstimate,
                      QWidget *follow = nullptr);

// The part of the screen's work area that a window's frame may cover, in the program's pixels.
// At a fractional scale (QT_SCALE_FACTOR=1.5) it ends one pixel short on the right and at the
// bottom: the screen's size is rounded up, and a window's position, size and frame are each
// rounded by up to half a pixel, which together could reach past the screen's last pixel.
QRect UsableArea(const QScreen *screen);
