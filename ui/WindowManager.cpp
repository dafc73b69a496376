#include "WindowManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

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

void ShowMaximized(QWidget *window)
{
    if (!WindowManagerPresent()) {
        if (const QScreen *screen = window->screen())
            window->setGeometry(screen->availableGeometry());
    } else {
        // Set explicitly, the designed position reaches the window manager as well as the size,
        // so restoring returns to the designed bounds rather than a place of the manager's.
        window->setGeometry(window->geometry());
    }
    window->showMaximized();
}
