/*
 * Compares two calibration windows, one plain and one with the automatic calibration's button
 * added, while both are driven through the same workflow steps. After each step a snapshot of each
 * is taken, with the added button left out, and the two must agree. The button itself is then
 * checked for its place, visibility and enabled state. The steps build on each other, so their
 * order matters.
 */
#include "EntryLayoutCheck.h"

#include "AutoCalEntry.h"
#include "MainUnit.h"
#include "WindowSnapshot.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <functional>
#include <memory>

namespace {

void ExpectSame(const WindowSnapshot &plain, const WindowSnapshot &withEntry, const char *state)
{
    EXPECT_EQ(withEntry.Window, plain.Window) << state;
    // Stops here on a different count, because the loop pairs controls by position and would index
    // past the shorter list.
    ASSERT_EQ(withEntry.Controls.size(), plain.Controls.size()) << state;
    for (size_t i = 0; i < plain.Controls.size(); ++i) {
        const ControlLook &want = plain.Controls[i];
        const ControlLook &got = withEntry.Controls[i];
        EXPECT_EQ(got.Name, want.Name) << state;
        EXPECT_EQ(got.Geometry, want.Geometry) << state << ": " << want.Name.toStdString();
        EXPECT_EQ(got.Visible, want.Visible) << state << ": " << want.Name.toStdString();
        EXPECT_EQ(got.Enabled, want.Enabled) << state << ": " << want.Name.toStdString();
    }
    EXPECT_EQ(withEntry.TabOrder, plain.TabOrder) << state;
}

} // namespace

void ExpectEntryLeavesWindowAsIs(int cardIndex)
{
    TMainFrm plain;
    TMainFrm withEntry;
    auto *entry = new AutoCalEntry(withEntry, {});
    QPushButton *button = entry->AutoButton;
    const std::vector<const QWidget *> added{button};

    const struct
    {
        const char *State;
        std::function<void(TMainFrm &)> Step;
    } steps[] = {
        {"card selected",
         [cardIndex](TMainFrm &frm) {
             // Index 0 is taken as already selected by the window's creation, so only a later card
             // needs a selection.
             if (cardIndex > 0) {
                 frm.AddressList->setCurrentIndex(cardIndex);
                 frm.AddressListChange();
             }
         }},
        {"one range set", [](TMainFrm &frm) { if (frm.CardFound) frm.SetButtons[0]->click(); }},
        {"ranges set", [](TMainFrm &frm) { frm.RangesButton->click(); }},
        {"min scale", [](TMainFrm &frm) { frm.ZeroButton->click(); }},
        {"full scale", [](TMainFrm &frm) { frm.FSVButton->click(); }},
        {"done", [](TMainFrm &frm) { frm.DoneButton->click(); }},
    };
    for (const auto &step : steps) {
        // Both windows trim the same card, which a trim step holds for its window alone; the
        // look is compared here, so each lets the card go for the other.
        step.Step(plain);
        plain.HeldLock.reset();
        step.Step(withEntry);
        withEntry.HeldLock.reset();
        // Only the second snapshot gets the exclusion list, since the plain window has no such
        // button.
        ExpectSame(TakeSnapshot(plain), TakeSnapshot(withEntry, added), step.State);

        // Mapped to window coordinates, so the check also holds if the button sits inside a panel.
        const QRect area(button->mapTo(&withEntry, QPoint(0, 0)), button->size());
        EXPECT_TRUE(button->isVisibleTo(&withEntry)) << step.State;
        EXPECT_TRUE(QRect(QPoint(0, 0), withEntry.size()).contains(area)) << step.State;
        // As far from its neighbours as the window's own buttons are from theirs.
        EXPECT_EQ(ControlsUnder(withEntry, area.adjusted(-2, -2, 2, 2), added).join(QLatin1Char(' ')).toStdString(), "")
            << step.State << ": the button lies over or against these";
        EXPECT_EQ(button->isEnabled(), withEntry.CardFound) << step.State;
    }
}
