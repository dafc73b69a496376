// What a person sees of the calibration window's own controls: every control's place, size,
// visibility and enabled state, and the order the Tab key visits them. Taken before and after
// another part adds to the window, it shows whether that moved or hid anything.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

struct ControlLook
{
    QString Name; // objectName, or class name and creation number for a control without one
    QRect Geometry; // in the window's client coordinates
    bool Visible;
    bool Enabled;

    bool operator==(const ControlLook &) const = default;
};

struct WindowSnapshot
{
    QRect Window;
    std::vector<ControlLook> Controls;
    std::vector<QString> TabOrder; // names

    bool operator==(const WindowSnapshot &) const = default;
};

// The window's controls, leaving out those in `except` and their children.
WindowSnapshot TakeSnapshot(const QWidget &window, const std::vector<const QWidget *> &except = {});

// The window's visible controls, apart from `except` and their children, whose rectangle
// overlaps rect (client coordinates); containers of rect (the window, its panel) do not count.
QStringList ControlsUnder(const QWidget &window, const QRect &rect, const std::vector<const QWidget *> &except);
