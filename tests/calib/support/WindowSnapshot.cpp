/*
 * Records how a window's own controls look and finds those that lie under a rectangle. Both uses
 * rest on the same list, which drops excluded widgets with their children, separate windows and
 * the inner parts of composite controls. Positions are converted to window coordinates, so
 * controls in the panel and directly in the window can be compared.
 */
#include "WindowSnapshot.h"

#include <QWidget>

#include <algorithm>
#include <map>

namespace {

bool Excluded(const QWidget *widget, const std::vector<const QWidget *> &except)
{
    // Starts at the widget itself and climbs through its parents, so excluding one widget excludes
    // everything inside it.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (std::find(except.begin(), except.end(), w) != except.end())
            return true;
    }
    return false;
}

std::vector<const QWidget *> OwnControls(const QWidget &window, const std::vector<const QWidget *> &except)
{
    std::vector<const QWidget *> controls;
    for (const QWidget *widget : window.findChildren<const QWidget *>()) {
        // Child windows (dialogs) and the inner parts of composite controls are not controls of the window.
        if (widget->isWindow() || widget->window() != &window || Excluded(widget, except))
            continue;
        // Keeps direct children of the window and of Panel3. The line edit inside a spin box, for
        // example, has the spin box as its parent and is dropped.
        if (widget->parentWidget() != &window && widget->parentWidget()->objectName() != QLatin1String("Panel3"))
            continue;
        controls.push_back(widget);
    }
    return controls;
}

QRect InWindow(const QWidget &window, const QWidget *widget)
{
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

} // namespace

WindowSnapshot TakeSnapshot(const QWidget &window, const std::vector<const QWidget *> &except)
{
    WindowSnapshot snapshot;
    snapshot.Window = QRect(QPoint(0, 0), window.size());
    std::map<const QWidget *, QString> names;
    for (const QWidget *widget : OwnControls(window, except)) {
        // The number is the count of controls recorded so far, so an unnamed third control gets
        // #2. Excluded widgets are not counted and therefore do not shift the names of the others.
        const QString name = widget->objectName().isEmpty()
                                 ? QStringLiteral("%1#%2").arg(QString::fromLatin1(widget->metaObject()->className()))
                                       .arg(snapshot.Controls.size())
                                 : widget->objectName();
        names[widget] = name;
        snapshot.Controls.push_back(
            {name, InWindow(window, widget), widget->isVisibleTo(&window), widget->isEnabled()});
    }
    // The focus chain is a ring, so the walk ends on meeting the window or, failing that, on
    // coming round to its first widget.
    const QWidget *first = window.nextInFocusChain();
    for (const QWidget *widget = first; widget && widget != &window; widget = widget->nextInFocusChain()) {
        // The chain also holds excluded widgets and inner parts; only those recorded above have a
        // name here.
        if ((widget->focusPolicy() & Qt::TabFocus) && names.count(widget))
            snapshot.TabOrder.push_back(names[widget]);
        if (widget->nextInFocusChain() == first)
            break;
    }
    return snapshot;
}

QStringList ControlsUnder(const QWidget &window, const QRect &rect, const std::vector<const QWidget *> &except)
{
    QStringList under;
    for (const QWidget *widget : OwnControls(window, except)) {
        const QRect area = InWindow(window, widget);
        // A control that fully contains rect is taken as its container, which is how the panel
        // around a button stays out of the list.
        if (widget->isVisibleTo(&window) && area.intersects(rect) && !area.contains(rect))
            under.append(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                           : widget->objectName());
    }
    return under;
}
