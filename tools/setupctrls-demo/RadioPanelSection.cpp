/*
 * Shows TRadioPanel with different bevels and borders side by side, then one with a combo box
 * inside. panel gives the samples a common size and bevel width, and placeCaptioned puts them into
 * the section.
 */
#include "DemoSections.h"
#include "TRadioPanel.h"

#include <QComboBox>

namespace {

TRadioPanel *panel(TBevelCut outer, TBevelCut inner, TBorderStyle border, int borderWidth)
{
    auto *p = new TRadioPanel;
    p->resize(150, 60);
    p->setBevelOuter(outer);
    p->setBevelInner(inner);
    p->setBorderStyle(border);
    p->setBorderWidth(borderWidth);
    p->setBevelWidth(2);
    return p;
}

}  // namespace

QGroupBox *radioPanelSection()
{
    auto *section = new QGroupBox(
        "TRadioPanel: flat (as new), raised, lowered, single border, raised and lowered");
    // Panels are 150 wide and 170 apart; the sixth ends at 1012, inside the minimum width of 1030.
    placeCaptioned(section, panel(bvNone, bvNone, bsNone, 0), {12, 44}, "flat");
    placeCaptioned(section, panel(bvRaised, bvNone, bsNone, 0), {182, 44}, "raised");
    placeCaptioned(section, panel(bvLowered, bvNone, bsNone, 0), {352, 44}, "lowered");
    placeCaptioned(section, panel(bvNone, bvNone, bsSingle, 0), {522, 44}, "bsSingle");
    placeCaptioned(section, panel(bvRaised, bvLowered, bsNone, 3), {692, 44}, "raised, lowered");

    // A panel holds live controls, as in a popup.
    auto *withControls = panel(bvNone, bvNone, bsNone, 0);
    // As a child of the panel it is positioned relative to it and shown along with it.
    auto *box = new QComboBox(withControls);
    box->addItems({"0 to 5V", "0 to 10V", "4 to 20mA"});
    box->setGeometry(10, 18, 131, 21);
    placeCaptioned(section, withControls, {862, 44}, "with a drop-down list");
    section->setMinimumSize(1030, 120);
    return section;
}
