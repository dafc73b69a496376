#include "SetupTypes.h"

#include <QGuiApplication>
#include <QPalette>

namespace SetupCtrls {

namespace {

constexpr TColor SystemColorFlag = 0x80000000;

// Indices of the system colours the setup controls use, and the palette roles standing for them.
struct SystemColor {
    TColor index;
    QPalette::ColorRole role;
};
constexpr SystemColor SystemColors[] = {
    {5, QPalette::Base},              // window background
    {8, QPalette::WindowText},        // window text
    {13, QPalette::Highlight},        // selected item
    {14, QPalette::HighlightedText},  // selected item text
    {15, QPalette::Button},           // button face
    {16, QPalette::Dark},             // button shadow
    {18, QPalette::ButtonText},       // button text
    {20, QPalette::Light},            // button highlight
};

}  // namespace

QColor toQColor(TColor color)
{
    if (color & SystemColorFlag) {
        const TColor index = color & ~SystemColorFlag;
        for (const SystemColor &system : SystemColors)
            if (system.index == index)
                return QGuiApplication::palette().color(QPalette::Active, system.role);
        return QColor(Qt::black);
    }
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

}  // namespace SetupCtrls
