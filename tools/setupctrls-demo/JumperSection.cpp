/*
 * Shows TThreeJumper controls in one group box: a row crossing orientations with states, then
 * variants in border, colour and size, and one on a TRadioPanel. The loose ones come from jumper
 * without a parent; each variant is set up first and then handed to the section by placeCaptioned.
 */
#include "DemoSections.h"
#include "TRadioPanel.h"
#include "TThreeJumper.h"
#include "TurnedPicture.h"

#include <QLabel>

namespace {

TThreeJumper *jumper(TOrientationType orientation, TJumperState state)
{
    auto *j = new TThreeJumper;
    j->resize(uprightSize(orientation, QSize(43, 18)));
    j->setJumperState(state);
    j->setOrientation(orientation);
    return j;
}

}  // namespace

QGroupBox *jumperSection()
{
    auto *section = new QGroupBox(
        "TThreeJumper: four orientations; open, jsLeft, jsRight (click to move the shunt)");
    const struct {
        TOrientationType orientation;
        const char *name;
    } orientations[] = {
        {otUp, "otUp"}, {otDown, "otDown"}, {otLeft, "otLeft"}, {otRight, "otRight"}};
    const TJumperState states[] = {jsOpen, jsLeft, jsRight};
    int x = 12;
    for (const auto &o : orientations) {
        for (int s = 0; s < 3; ++s)
            placeCaptioned(section, jumper(o.orientation, states[s]), {x + s * 60, 44},
                           s == 0 ? QString(o.name) : QString());
        // Four steps of 200 leave x at 812, the minimum width set at the end; the second row has
        // to fit within it as well.
        x += 200;
    }

    auto *noBorder = jumper(otUp, jsRight);
    noBorder->setBorderStyle(bsNone);
    placeCaptioned(section, noBorder, {12, 130}, "bsNone");
    auto *closed = jumper(otUp, jsOpen);
    // The state is already jsOpen when opening is disallowed, so the sample shows what the control
    // does in that case.
    closed->setAllowOpen(false);
    placeCaptioned(section, closed, {92, 130}, "AllowOpen false");
    auto *coloured = jumper(otUp, jsLeft);
    coloured->setBaseColor(0x006000);
    coloured->setPinColor(clWhite);
    coloured->setJumperColor(clRed);
    placeCaptioned(section, coloured, {212, 130}, "colours");
    auto *large = jumper(otUp, jsLeft);
    large->resize(90, 36);
    placeCaptioned(section, large, {292, 130}, "90 x 36");
    auto *tiny = jumper(otUp, jsRight);
    tiny->resize(12, 4);
    placeCaptioned(section, tiny, {412, 130}, "12 x 4");

    // On a radio panel the jumper takes the panel's colour as its background.
    auto *panel = new TRadioPanel;
    panel->setColor(clRed);
    panel->resize(100, 40);
    // Has its parent from the start, so it appears when placeCaptioned shows the panel.
    auto *onPanel = new TThreeJumper(panel);
    onPanel->setJumperState(jsLeft);
    // Centres a 43 by 18 jumper on the 100 by 40 panel.
    onPanel->move(28, 11);
    placeCaptioned(section, panel, {492, 130}, "on a red TRadioPanel");
    section->setMinimumSize(x, 190);
    return section;
}
