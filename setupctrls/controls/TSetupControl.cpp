#include "TSetupControl.h"

TSetupControl::TSetupControl(QWidget *parent) : QWidget(parent) {}

void TSetupControl::requestRepaint()
{
    ++RepaintRequests;
    update();
}
