#pragma once
// The demo window is a column of sections, one per group of setup controls. A section is a
// function that builds its group box; add a new one in its own file and list it in main.cpp.
#include <QGroupBox>
#include <QString>

class QWidget;

QGroupBox *radioPanelSection();
QGroupBox *dipSwitchSection();
QGroupBox *jumperSection();
QGroupBox *boardSection();
QGroupBox *supportWindowsSection();

// Places a control at `at` inside a section with a caption above it.
void placeCaptioned(QWidget *section, QWidget *control, QPoint at, const QString &caption);
