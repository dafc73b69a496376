// Developer demo: every setup control in every orientation and state on one window.
#include "DemoSections.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// The order matters: setParent hides the control and resets its position, so move and show must
// follow it. The caption sits 16 pixels higher and needs that room above the control.
void placeCaptioned(QWidget *section, QWidget *control, QPoint at, const QString &caption)
{
    auto *label = new QLabel(caption, section);
    label->move(at.x(), at.y() - 16);
    control->setParent(section);
    control->move(at);
    control->show();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget sections;
    auto *column = new QVBoxLayout(&sections);
    // The order here is the order of the sections from top to bottom.
    for (QGroupBox *(*section)() : {boardSection, dipSwitchSection, jumperSection, radioPanelSection, supportWindowsSection})
        column->addWidget(section());
    column->addStretch();

    QScrollArea window;
    window.setWindowTitle("Setup controls");
    window.setWidget(&sections);
    // Opens large enough for the sections, up to 1280 by 1000; beyond that the area scrolls.
    window.resize(sections.sizeHint().grownBy({0, 0, 24, 4}).boundedTo({1280, 1000}));
    window.show();
    return app.exec();
}
