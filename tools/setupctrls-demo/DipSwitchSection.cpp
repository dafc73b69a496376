/*
 * Lays out sample TDipSwitch controls in one group box. bank makes each without a parent, and
 * placeCaptioned then gives it to the section. The first row crosses orientations with patterns;
 * the second holds special counts and sizes and one bank that a button turns.
 */
#include "DemoSections.h"
#include "TDipSwitch.h"
#include "TurnedPicture.h"

#include <QPushButton>

namespace {

TDipSwitch *bank(TOrientationType orientation, int count, const QString &pattern,
                 TColor color = clWhite)
{
    auto *dips = new TDipSwitch;
    dips->resize(uprightSize(orientation, QSize(69, 43)));
    dips->setSwitchColor(color);
    dips->setOrientation(orientation);
    // The cast holds counts from 0 to 255; larger ones would wrap.
    dips->setNumSwitches(quint8(count));
    dips->setBinaryValueStr(pattern);
    return dips;
}

}  // namespace

QGroupBox *dipSwitchSection()
{
    auto *section =
        new QGroupBox("TDipSwitch: four orientations; switch 1 alone ON, then 0110, then all ON");
    const struct {
        TOrientationType orientation;
        const char *name;
    } orientations[] = {
        {otUp, "otUp"}, {otDown, "otDown"}, {otLeft, "otLeft"}, {otRight, "otRight"}};
    const char *patterns[] = {"1000", "0110", "1111"};
    int x = 12;
    for (const auto &o : orientations) {
        for (int p = 0; p < 3; ++p)
            placeCaptioned(section, bank(o.orientation, 4, patterns[p]), {x + p * 80, 44},
                           p == 0 ? QString(o.name) : QString());
        // Three upright banks, 69 wide and 80 apart, need 229 of these 260. After four groups x is
        // 1052, which becomes the minimum width below.
        x += 260;
    }

    placeCaptioned(section, bank(otUp, 0, "0"), {12, 150}, "no switches");
    placeCaptioned(section, bank(otUp, 3, "010"), {102, 150}, "new (3)");
    auto *eight = bank(otUp, 8, "10110010", clYellow);
    eight->resize(120, 43);
    placeCaptioned(section, eight, {192, 150}, "8, yellow");
    auto *small = bank(otUp, 4, "1010");
    small->resize(30, 14);
    placeCaptioned(section, small, {342, 150}, "30 x 14");

    // Turning a painted control exchanges its width and height at the next paint.
    auto *turning = bank(otUp, 4, "1000", clRed);
    placeCaptioned(section, turning, {572, 150}, "turn me");
    auto *turn = new QPushButton("Turn", section);
    turn->move(472, 150);
    QObject::connect(turn, &QPushButton::clicked, turning, [turning] {
        // The remainder leads from the last orientation back to the first, which relies on the
        // four values being 0 to 3.
        turning->setOrientation(TOrientationType((turning->Orientation() + 1) % 4));
    });
    section->setMinimumSize(x, 250);
    return section;
}
