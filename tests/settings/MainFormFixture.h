// A main window on the default simulated cards, with its state in a fresh temporary folder.
#pragma once

#include "template.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class MainFormTest : public testing::Test {
protected:
    static void SetUpTestSuite();

    // Runs the event loop until the condition holds (true) or ten seconds have passed (false).
    static bool runEventLoopUntil(const std::function<bool()> &condition);
    // Shows the window and waits for its first paint: the circles and their menu entries exist then.
    void showAndPaint();
    // Also waits for the supporter's set-up and the help window it shows.
    void runStartUp();

    std::unique_ptr<TMainForm> form = std::make_unique<TMainForm>();
};
