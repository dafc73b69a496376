// The calibration window's fixed controls as its description gives them.

#include "support/MainFrmFixture.h"

#include <QLabel>

namespace {

using MainFrmLayout = MainFrmFixture;

// One table drives the checks for all the fixed controls, each found by its object name. The
// fonts, the dialogs and the timer, which don't fit the table, follow after it.
TEST_F(MainFrmLayout, FixedControlsAsDescribed)
{
    const struct
    {
        const char *Name;
        QRect Geometry; // labels: position only
        // Compared only for labels and push buttons, so the other controls may leave it null. A
        // label always needs a string, even an empty one.
        const char *Text;
    } controls[] = {
        {"AddressList", {200, 56, 145, 21}, nullptr},
        {"Memo1", {392, 16, 225, 105}, nullptr},
        {"CardName", {44, 8, 0, 0}, "Vantor-16 Calibration"},
        {"Label1", {43, 62, 0, 0}, "Select card to calibrate."},
        {"CalibLabel", {32, 80, 0, 0}, ""},
        {"CalibLabel2", {32, 96, 0, 0}, ""},
        {"RangeLabel", {32, 88, 0, 0}, "Select the range for each channel and click the Set button."},
        {"RangeLabel3", {32, 104, 0, 0}, "The diagram will change to show the switch positions."},
        {"RangeLabel2", {80, 133, 0, 0}, "Range"},
        {"Panel3", {0, 328, 622, 65}, nullptr},
        {"ZeroButton", {24, 8, 75, 25}, "Min Scale"},
        {"FSVButton", {120, 8, 75, 25}, "Full Scale"},
        {"DoneButton", {216, 8, 75, 25}, "Done"},
        {"RangesButton", {384, 8, 83, 25}, "Set All Ranges"},
        {"RangesBox", {472, 12, 65, 21}, nullptr},
        {"RangesImage", {544, 8, 32, 30}, nullptr},
        {"ExitButton", {88, 37, 154, 23}, "EXIT PROGRAM"},
        {"SaveButton", {264, 36, 72, 24}, "Save All..."},
        {"LoadButton", {336, 36, 72, 24}, "Load All..."},
        {"CopyCombo", {416, 40, 160, 21}, nullptr},
    };
    for (const auto &c : controls) {
        auto *widget = frm->findChild<QWidget *>(QString::fromLatin1(c.Name));
        // Stops the test here, since the checks below use the pointer.
        ASSERT_TRUE(widget) << c.Name;
        // A zero width marks a label, whose size depends on its font and text. CardName with {44,
        // 8, 0, 0} is thus checked for its position (44, 8) alone.
        if (c.Geometry.width() > 0)
            EXPECT_EQ(widget->geometry(), c.Geometry) << c.Name;
        else
            EXPECT_EQ(widget->pos(), c.Geometry.topLeft()) << c.Name;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            EXPECT_EQ(label->text(), QString::fromLatin1(c.Text)) << c.Name;
            EXPECT_EQ(label->size(), label->sizeHint()) << c.Name << " does not follow its text";
        } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(c.Text)) << c.Name;
        }
    }
    EXPECT_EQ(frm->windowTitle(), "Vantor-16 Calibration Program");
    EXPECT_EQ(frm->size(), QSize(622, 393));
    // Equal limits hold the window at its size for the user, while the program can still change
    // both, as it does for a card with fewer channels.
    EXPECT_EQ(frm->minimumSize(), frm->maximumSize()) << "the window is not resizable";
    EXPECT_EQ(frm->font().pixelSize(), 11);
    EXPECT_EQ(frm->CardName->font().pixelSize(), 24);
    EXPECT_EQ(frm->Label1->font().pixelSize(), 13);
    EXPECT_EQ(frm->RangeBoxes[0]->font().pixelSize(), 8);
    EXPECT_EQ(frm->RangesBox->count(), 7);
    EXPECT_EQ(frm->RangesBox->itemText(5), "+/-10V");
    // The titles end in the single ellipsis character, unlike the button texts with their three
    // full stops.
    EXPECT_EQ(frm->OpenEm->windowTitle(), QStringLiteral("Load All Calibration From\u2026"));
    EXPECT_EQ(frm->SaveEm->windowTitle(), QStringLiteral("Save All Calibration To\u2026"));
    EXPECT_EQ(frm->timer->interval(), 100);
    // A running timer would drive outputs, so it has to stay off until a trim step begins.
    EXPECT_FALSE(frm->timer->isActive());
}

// Samples a few pixels instead of comparing whole images, with wide thresholds so that smoothed
// edges don't matter.
TEST_F(MainFrmLayout, ExitButtonShowsARedProhibitionSignAndAGreyTwin)
{
    const QIcon icon = frm->ExitButton->icon();
    const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    // An icon may return a smaller pixmap than asked for, and the points below reach up to 15.
    ASSERT_EQ(normal.size(), QSize(16, 16));
    const struct
    {
        int X, Y;
        // The points (8, 8) and (5, 5) lie on the bar, which falls from top left to bottom right,
        // and (8, 2) and (2, 8) on the ring. The corners are outside the ring, and (11, 5) is the
        // gap beside the bar.
        bool Painted;
    } points[] = {{8, 8, true}, {5, 5, true}, {8, 2, true}, {2, 8, true}, {0, 0, false}, {15, 15, false}, {11, 5, false}};
    for (const auto &p : points) {
        const QColor red = normal.pixelColor(p.X, p.Y);
        const QColor grey = disabled.pixelColor(p.X, p.Y);
        if (p.Painted) {
            EXPECT_GT(red.alpha(), 200) << p.X << "," << p.Y;
            EXPECT_GT(red.red(), 150) << p.X << "," << p.Y;
            EXPECT_LT(red.green(), 60) << p.X << "," << p.Y;
            EXPECT_GT(grey.alpha(), 200) << p.X << "," << p.Y;
            EXPECT_EQ(grey.red(), grey.green()) << p.X << "," << p.Y;
        } else {
            EXPECT_LT(red.alpha(), 30) << p.X << "," << p.Y;
            EXPECT_LT(grey.alpha(), 30) << p.X << "," << p.Y;
        }
    }
}

// Hidden and disabled controls count too: the walk looks only at the focus policy, so CopyCombo is
// in the order although it is hidden at start-up.
TEST_F(MainFrmLayout, TabOrderOfTheFixedControls)
{
    const QStringList expected{"AddressList", "Memo1",      "ExitButton", "ZeroButton", "FSVButton", "DoneButton",
                               "RangesButton", "RangesBox", "SaveButton", "LoadButton", "CopyCombo"};
    QStringList order;
    QWidget *widget = frm->AddressList;
    // The focus chain is a ring without an end, so the walk stops once it has as many names as
    // expected.
    while (order.size() < expected.size()) {
        // The chain also holds widgets that Tab skips, such as labels.
        if (widget->focusPolicy() & Qt::TabFocus)
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, expected);
}

} // namespace
