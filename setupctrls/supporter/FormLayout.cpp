#include "FormLayout.h"

#include "Anchors.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QWidget>

void ResizeClient(QWidget *window, const QSize &size)
{
    const QSize old = window->size();
    window->resize(size);
    if (window->testAttribute(Qt::WA_PendingResizeEvent)) {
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
        if (control->isWindow() || !control->isVisibleTo(window))
            continue;
        controls.append(control);
        box = controls.size() == 1 ? control->geometry() : box.united(control->geometry());
    }
    if (controls.isEmpty())
        return;
    for (auto *control : controls)
        control->move(control->pos() - box.topLeft());
    ResizeClient(window, box.size());
}

void AlignToTop(QWidget *control)
{
    control->setGeometry(0, 0, control->parentWidget()->width(), control->height());
    setControlAnchors(control, TAnchors(akLeft) | akTop | akRight);
}
