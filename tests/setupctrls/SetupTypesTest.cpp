#include "SetupTypes.h"
#include "DesignFonts.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

TEST(SetupTypes, ColorsAreBlueGreenRedOrSystemIndices)
{
    EXPECT_EQ(toQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(toQColor(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(toQColor(clMaroon), QColor(128, 0, 0));
    EXPECT_EQ(toQColor(clBtnFace), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(toQColor(0x800000FF), QColor(Qt::black));  // no such system colour
}

TEST(SetupTypes, OnLabelFitsAboveTheSlots)
{
    // The DIP switch's "ON" label sits in the 13 rows above its slots.
    const QFontMetrics metrics(DesignFont("MS Sans Serif", 8));
    EXPECT_LE(metrics.height(), 13);
    EXPECT_LE(metrics.horizontalAdvance("ON"), 20);
}

} // namespace
