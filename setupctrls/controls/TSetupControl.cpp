/*
 * Turns Qt mouse events into the published handlers and the clicked and doubleClicked hooks, and
 * counts repaint requests. A left press sets LeftPressed and the next left release reads and
 * clears it, so a click needs both on the control.
 */
#include "TSetupControl.h"

#include <QMouseEvent>
#include <QPointer>

TSetupControl::TSetupControl(QWidget *parent) : QWidget(parent) {}

void TSetupControl::requestRepaint()
{
    ++RepaintRequests;
    update();
}

void TSetupControl::setOnMouseMove(TMouseMoveEvent handler)
{
    FOnMouseMove = std::move(handler);
    // Moves without a pressed button only arrive while someone listens for them.
    setMouseTracking(bool(FOnMouseMove));
}

void TSetupControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        LeftPressed = true;
    event->accept();
    if (FOnMouseDown) {
        const QPoint at = event->position().toPoint();
        FOnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
    }
}

void TSetupControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click counts as a press as well, so it also makes a click.
    if (event->button() == Qt::LeftButton) {
        // The hook may delete the control; the pointer then turns null and the press is dropped.
        const QPointer<TSetupControl> self = this;
        doubleClicked();
        if (!self)
            return;
    }
    mousePressEvent(event);
}

void TSetupControl::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (FOnMouseMove) {
        const QPoint at = event->position().toPoint();
        FOnMouseMove(this, event->modifiers(), at.x(), at.y());
    }
}

void TSetupControl::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint at = event->position().toPoint();
    // Qt keeps sending events to the pressed widget while the button is held, so a release can lie
    // outside: on a control 43 wide, x = 43 makes no click.
    const bool click = LeftPressed && event->button() == Qt::LeftButton && rect().contains(at);
    if (event->button() == Qt::LeftButton)
        LeftPressed = false;
    // Guards OnMouseUp against a clicked() that deletes the control.
    const QPointer<TSetupControl> self = this;
    if (click)
        clicked();
    if (self && FOnMouseUp)
        FOnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
}
