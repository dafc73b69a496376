#include "FramePlacement.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <optional>

namespace {

// Owned by the placed window; watches it and the window it follows.
class FramePlacer : public QObject
{
public:
    FramePlacer(QWidget *window, FrameTarget target, const QMargins &frameEstimate, QWidget *follow)
        : QObject(window), window_(window), target_(std::move(target)), estimate_(frameEstimate), follow_(follow)
    {
        place();
        window->installEventFilter(this);
        if (follow)
            follow->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == window_) {
            // A window manager frames a window without moving its client area, so the frame
            // shows only by the paint that follows the mapping; the check waits until it is done.
            if (type == QEvent::Paint)
                checkLater();
            else if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)
                placeWithRealFrame();
            if (type == QEvent::Show)
                watchNativeWindow();
        } else if (watched == native_ && type == QEvent::Expose) {
            // A window that its children cover whole gets no paint of its own: its native
            // window's exposure tells of the mapping instead.
            checkLater();
        } else if (watched == follow_ && (type == QEvent::Move || type == QEvent::Resize) && stillPlaced()) {
            place();
        }
        return false;
    }

private:
    void checkLater() { QMetaObject::invokeMethod(this, &FramePlacer::placeWithRealFrame, Qt::QueuedConnection); }

    void watchNativeWindow()
    {
        QWindow *handle = window_->windowHandle();
        if (!handle || handle == native_)
            return;
        native_ = handle;
        handle->installEventFilter(this);
    }

    // The window's own frame once the window system has reported one (it reports none while
    // the window is hidden), the estimate before; on a bare X server the estimate is no frame.
    QMargins frame()
    {
        const QWindow *handle = window_->windowHandle();
        const QMargins own = handle && window_->isVisible() ? handle->frameMargins() : QMargins();
        if (!own.isNull())
            known_ = own;
        return known_.value_or(estimate_);
    }

    bool stillPlaced() const { return window_->geometry().topLeft() == placedClient_; }

    // A window manager that takes the position asked for as the frame's puts the client area
    // lower right by the frame's left and top margins when it maps the window. That shift is
    // undone once; the window is not taken as moved by the user.
    bool shiftedByFrame(const QMargins &frame) const
    {
        return !shiftUndone_ && !frame.isNull() &&
               window_->geometry().topLeft() == placedClient_ + QPoint(frame.left(), frame.top());
    }

    void placeWithRealFrame()
    {
        const QMargins real = frame();
        if (shiftedByFrame(real)) {
            shiftUndone_ = true;
            place();
        } else if (stillPlaced() && real != placedFrame_) {
            place();
        }
    }

    void place()
    {
        placedFrame_ = frame();
        // The client area is placed, which the window system takes as it is whether or not it
        // knows the frame yet.
        placedClient_ = target_(placedFrame_) + QPoint(placedFrame_.left(), placedFrame_.top());
        window_->setGeometry(QRect(placedClient_, window_->size()));
    }

    QWidget *window_;
    FrameTarget target_;
    QMargins estimate_;
    QPointer<QWidget> follow_;
    QPointer<QWindow> native_;
    std::optional<QMargins> known_;
    QMargins placedFrame_;
    QPoint placedClient_;
    bool shiftUndone_ = false;
};

} // namespace

void PlaceWindowFrame(QWidget *window, FrameTarget target, const QMargins &frameEstimate, QWidget *follow)
{
    new FramePlacer(window, std::move(target), frameEstimate, follow);
}

QRect UsableArea(const QScreen *screen)
{
    QRect area = screen->availableGeometry();
    const qreal ratio = screen->devicePixelRatio();
    if (ratio != std::floor(ratio))
        area.adjust(0, 0, -1, -1);
    return area;
}
