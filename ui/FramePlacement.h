#pragma once
// Placing a top-level window by its frame, which the window system reports only once the window
// is mapped (and, under a window manager, framed).
#include <QMargins>
#include <QPoint>

#include <functional>

class QWidget;

// Where a window's frame starts, given the frame's margins.
using FrameTarget = std::function<QPoint(const QMargins &frame)>;

// Puts the window's frame where `target` says: at once, counting with `frameEstimate` until the
// window's own frame is known, and again when its real frame turns out different or `follow`
// (when given) moves or changes size. A window that has been moved elsewhere since it was put
// there (by the user) stays where it is. The placement lives as long as the window.
void PlaceWindowFrame(QWidget *window, FrameTarget target, const QMargins &frameEstimate,
                      QWidget *follow = nullptr);
