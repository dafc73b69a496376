#pragma once
// Base of the setup controls: the design-mode flag and the one path by which a control asks
// for a repaint.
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

private:
    bool DesignMode = false;
    int RepaintRequests = 0;
};
