#pragma once
// Base of the setup controls: the design-mode flag, the one path by which a control asks for a
// repaint, and the mouse events that the controls publish.
#include "SetupTypes.h"

#include <QWidget>

class TSetupControl : public QWidget {
    Q_OBJECT

public:
    explicit TSetupControl(QWidget *parent = nullptr);

    // True only while the control is edited in a form designer; the programs never set it.
    bool designMode() const { return DesignMode; }
    void setDesignMode(bool on) { DesignMode = on; }

    // How often the control has asked for a repaint since it was created; lets a test see that
    // a setter which changes nothing leaves the picture alone.
    int repaintRequests() const { return RepaintRequests; }

    // A mouse button went down or up over the control, or the mouse moved over it.
    const TMouseEvent &OnMouseDown() const { return FOnMouseDown; }
    void setOnMouseDown(TMouseEvent handler) { FOnMouseDown = std::move(handler); }
    const TMouseMoveEvent &OnMouseMove() const { return FOnMouseMove; }
    void setOnMouseMove(TMouseMoveEvent handler);
    const TMouseEvent &OnMouseUp() const { return FOnMouseUp; }
    void setOnMouseUp(TMouseEvent handler) { FOnMouseUp = std::move(handler); }

protected:
    // Every repaint request of a setup control goes through here; nothing paints directly.
    void requestRepaint();

    // The setter rule of the setup controls: compare first, and only a new value is stored and
    // repainted. True when the value changed.
    template <typename T> bool changeProperty(T &field, const T &value)
    {
        if (field == value)
            return false;
        field = value;
        requestRepaint();
        return true;
    }

    // A press and a release of the left button, both on the control; runs before OnMouseUp.
    virtual void clicked() {}
    // The second press of a double click with the left button; runs before its OnMouseDown.
    virtual void doubleClicked() {}

    // The control takes its mouse events itself: they never reach the control beneath.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool DesignMode = false;
    int RepaintRequests = 0;
    bool LeftPressed = false;  // the left button went down on the control
    TMouseEvent FOnMouseDown;
    TMouseMoveEvent FOnMouseMove;
    TMouseEvent FOnMouseUp;
};
