#include "WholeOnScreen.h"

#include "FramePlacement.h"
#include "WindowManager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

int fitStart(int start, int length, int areaStart, int areaLength)
{
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

// Owned by the watched window.
class OnScreenKeeper : public QObject
{
public:
    explicit OnScreenKeeper(QWidget *window) : QObject(window), window_(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            watching_ = true;
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:   // the window manager's frame shows by the paint after the mapping
        case QEvent::WindowActivate:
            if (watching_)
                QMetaObject::invokeMethod(this, &OnScreenKeeper::keepWhole, Qt::QueuedConnection);
            break;
        case QEvent::Hide:
            watching_ = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    void keepWhole()
    {
        const QWindow *handle = window_->windowHandle();
        if (!watching_ || !window_->testAttribute(Qt::WA_Mapped) || !handle || !window_->screen())
            return;
        const QMargins frame = handle->frameMargins();
        // Under a window manager the frame is known only once the window has been framed.
        if (frame.isNull() && WindowManagerPresent())
            return;
        const QRect outer = window_->geometry().marginsAdded(frame);
        const QRect fitted = FitInto(outer, UsableArea(window_->screen()));
        if (fitted != outer)
            window_->setGeometry(fitted.marginsRemoved(frame));
        // A window manager gives a window the focus once it has placed it, and the user moves a
        // window only after that: from there on, where it goes is the user's choice.
        else if (QGuiApplication::focusWindow() == handle)
            watching_ = false;
    }

    QWidget *window_;
    bool watching_ = false;
};

} // namespace

QRect FitInto(const QRect &outer, const QRect &area)
{
    const QSize size = outer.size().boundedTo(area.size());
    return QRect(QPoint(fitStart(outer.x(), size.width(), area.x(), area.width()),
                        fitStart(outer.y(), size.height(), area.y(), area.height())),
                 size);
}

void KeepWholeOnScreen(QWidget *window)
{
    new OnScreenKeeper(window);
}
