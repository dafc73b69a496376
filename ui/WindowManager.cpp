#include "WindowManager.h"

#include "FramePlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The window that `window`'s property `atom` names, or none.
xcb_window_t windowProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t atom)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t named = XCB_WINDOW_NONE;
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32
        && xcb_get_property_value_length(reply) >= int(sizeof(xcb_window_t)))
        std::memcpy(&named, xcb_get_property_value(reply), sizeof named);
    std::free(reply);
    return named;
}

// A running window manager names a window of its own on the root window, and that window names
// itself; a property left behind by a manager that has gone names a window that no longer does.
bool x11WindowManagerPresent(xcb_connection_t *connection)
{
    const xcb_atom_t check = atomNamed(connection, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    const xcb_window_t child = windowProperty(connection, screen->root, check);
    return child != XCB_WINDOW_NONE && windowProperty(connection, child, check) == child;
}

} // namespace
#endif

bool WindowManagerPresent()
{
#if QT_CONFIG(xcb)
    if (const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11WindowManagerPresent(x11->connection());
#endif
    // The other window systems always manage their windows.
    return true;
}

namespace {

// Owned by the main window: once the user restores it from maximized, its restored bounds are
// kept on the work area, frame included, so that its title bar can be reached (the designed
// bounds may be larger than a small screen, and the window manager then puts them anywhere).
class RestoredOnScreen : public QObject
{
public:
    explicit RestoredOnScreen(QWidget *window) : QObject(window), window_(window), restoredSize_(window->size())
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowStateChange)
            restoring_ = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMaximized;
        if (restoring_ && (type == QEvent::WindowStateChange || type == QEvent::Move || type == QEvent::Resize))
            QMetaObject::invokeMethod(this, &RestoredOnScreen::keepOnScreen, Qt::QueuedConnection);
        return false;
    }

private:
    void keepOnScreen()
    {
        const bool restored = !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
        // The restored bounds have arrived once the window has its size from before maximizing.
        if (!restoring_ || !restored || window_->size() != restoredSize_ || !window_->windowHandle())
            return;
        restoring_ = false;
        const QScreen *screen = window_->screen();
        if (!screen)
            return;
        const QRect work = UsableArea(screen);
        const QMargins frame = window_->windowHandle()->frameMargins();
        const QSize client = window_->size().boundedTo(work.size().shrunkBy(frame));
        const QSize outer = client.grownBy(frame);
        const QPoint at = window_->frameGeometry().topLeft();
        const QPoint left(std::max(work.left(), std::min(at.x(), work.left() + work.width() - outer.width())),
                          std::max(work.top(), std::min(at.y(), work.top() + work.height() - outer.height())));
        const QRect fitted(left + QPoint(frame.left(), frame.top()), client);
        if (fitted != window_->geometry())
            window_->setGeometry(fitted);
    }

    QWidget *window_;
    QSize restoredSize_;
    bool restoring_ = false;
};

} // namespace

void ShowMaximized(QWidget *window)
{
    if (!WindowManagerPresent()) {
        if (const QScreen *screen = window->screen())
            window->setGeometry(screen->availableGeometry());
    } else {
        // Set explicitly, the designed position reaches the window manager as well as the size,
        // so restoring returns to the designed bounds rather than a place of the manager's.
        window->setGeometry(window->geometry());
        new RestoredOnScreen(window);
    }
    window->showMaximized();
}
