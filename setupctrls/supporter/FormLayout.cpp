/*
 * Sizes windows and places them and their controls from code, before or after they are shown.
 * ResizeClient is the basic step that FitToControls ends with, while PlaceBelowMenu measures the
 * main window and leaves the arithmetic to BelowMenuAtRight.
 */
#include "FormLayout.h"

#include "Anchors.h"
#include "FramePlacement.h"
#include "MainWindowParts.h"

#include <QCoreApplication>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

void ResizeClient(QWidget *window, const QSize &size)
{
    const QSize old = window->size();
    window->resize(size);
    if (window->testAttribute(Qt::WA_PendingResizeEvent)) {
        // Clearing the flag keeps Qt from delivering the same resize again when the window is
        // shown.
        window->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent event(window->size(), old);
        QCoreApplication::sendEvent(window, &event);
    }
}

void FitToControls(QWidget *window)
{
    QRect box;
    QList<QWidget *> controls;
    for (auto *control : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // isVisibleTo ignores whether the window itself is shown, so this also works on a hidden
        // window; controls hidden explicitly are left out.
        if (control->isWindow() || !control->isVisibleTo(window))
            continue;
        controls.append(control);
        box = controls.size() == 1 ? control->geometry() : box.united(control->geometry());
    }
    if (controls.isEmpty())
        return;
    // With a box starting at (8, 8), every counted control moves 8 pixels left and up, so their
    // spacing stays the same.
    for (auto *control : controls)
        control->move(control->pos() - box.topLeft());
    ResizeClient(window, box.size());
}

void AlignToTop(QWidget *control)
{
    control->setGeometry(0, 0, control->parentWidget()->width(), control->height());
    setControlAnchors(control, TAnchors(akLeft) | akTop | akRight);
}

QPoint BelowMenuAtRight(const QRect &free, const QSize &outer, const QRect &workArea)
{
    // Left plus width is used because QRect::right() is one pixel less. A free area 0 to 1200 and
    // an outer width of 300 give left 900; a work area 1024 wide limits that to 724.
    const int left = free.left() + free.width() - outer.width();
    const int right = workArea.left() + workArea.width() - outer.width();
    const int bottom = workArea.top() + workArea.height() - outer.height();
    // The outer max wins, so a window larger than the work area still shows its top left corner.
    return QPoint(std::max(workArea.left(), std::min(left, right)),
                  std::max(workArea.top(), std::min(free.top(), bottom)));
}

void PlaceBelowMenu(QWidget *window, QWidget *mainWindow)
{
    // Only the two pointers are captured and the geometry is read on each call, so every call
    // gives the position for the current layout.
    const auto target = [window, mainWindow](const QMargins &frame) {
        const QWidget *client = ClientArea(mainWindow);
        QRect free(client->mapToGlobal(QPoint(0, 0)), client->size());
        // A menu bar inside the client area (a window that is no main window) is kept clear too.
        if (const QMenuBar *menu = MainMenu(mainWindow); menu && menu->isVisibleTo(mainWindow))
            free.setTop(std::max(free.top(), menu->mapToGlobal(QPoint(0, menu->height())).y()));
        const QScreen *screen = mainWindow->screen();
        const QRect workArea = screen ? UsableArea(screen) : free;
        return BelowMenuAtRight(free, window->size().grownBy(frame), workArea);
    };
    const QWindow *mainHandle = mainWindow->windowHandle();
    PlaceWindowFrame(window, target, mainHandle ? mainHandle->frameMargins() : QMargins(), mainWindow);
}
