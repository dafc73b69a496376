/*
 * Opens the real modal message boxes and answers them from a timer, so no user is needed. A test
 * first arms answerNextBox, then calls the function that blocks in the box, and afterwards
 * compares what the box showed with what was expected.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Presses `button` in the next message box and tells what the box showed.
struct BoxSeen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Call this before opening the box. The result stays at its defaults until the box has run, and
// the caller owns it.
BoxSeen *answerNextBox(QMessageBox::StandardButton button)
{
    auto *seen = new BoxSeen;
    // The zero timer cannot fire until an event loop runs, which here is the one the modal box
    // starts.
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        // Clicking closes the box, so its contents are copied first.
        box->button(button)->click();
    });
    return seen;
}

TEST(MessageBoxes, ErrorBoxHasOnlyOk)
{
    std::unique_ptr<BoxSeen> seen(answerNextBox(QMessageBox::Ok));
    ShowErrorBox(nullptr, "RangePanel has already been assigned to RangeHighlight1.");
    EXPECT_EQ(seen->text, "RangePanel has already been assigned to RangeHighlight1.");
    EXPECT_EQ(seen->caption, "Error");
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
    EXPECT_EQ(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

class Confirmation : public ::testing::TestWithParam<bool> {};

TEST_P(Confirmation, AsksYesOrNo)
{
    const bool yes = GetParam();
    // The button pressed follows the parameter, so the answer must come back as true for Yes and
    // false for No.
    std::unique_ptr<BoxSeen> seen(answerNextBox(yes ? QMessageBox::Yes : QMessageBox::No));
    EXPECT_EQ(AskConfirmation(nullptr, "Synchronize?"), yes);
    EXPECT_EQ(seen->text, "Synchronize?");
    EXPECT_EQ(seen->caption, "Confirm");
    EXPECT_EQ(seen->icon, QMessageBox::Question);
    EXPECT_EQ(seen->buttons, QMessageBox::Yes | QMessageBox::No);
}

INSTANTIATE_TEST_SUITE_P(Answers, Confirmation, ::testing::Bool());

} // namespace
