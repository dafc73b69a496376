// A test of the library over the simulated cards: the library loaded afresh by each test,
// after it has set the environment, with its state in a fresh folder.
#pragma once

#include "AnalogModel.h"
#include "LoadedDriver.h"
#include "SimCard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The block the simulated card at E800 comes with.
inline const veldrv::CalibrationBlock factoryE800 = veldrv::factoryBlock(0xE800);

class SimDriverFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VELDRV_SIM_DIR", state.path().c_str(), 1);
        unsetenv("VELDRV_SIM_CARDS");
        unsetenv("VELDRV_TRACE");
        unsetenv("VELDRV_BACKEND");
    }

    void TearDown() override { unload(); }

    // Loads the library unless it is loaded already.
    const DriverApi &load() { return m_library.load(); }

    // Loads the library and lets it set up its cards; returns what it said on standard error.
    std::string loadAndStart()
    {
        StderrCapture capture;
        load().GetNumCards();
        return capture.text();
    }

    // Unloads the library completely, so the next load starts from its files alone.
    void unload() { ASSERT_TRUE(m_library.unload()) << "library stayed loaded"; }

    // The card at E800 as another process (veldrv-sim) sees it.
    std::unique_ptr<veldrv::SimCard> observeCard()
    {
        std::string error;
        if (!m_observedFolder)
            m_observedFolder = std::make_unique<veldrv::StateFolder>(state.path(), error);
        EXPECT_TRUE(m_observedFolder->isOpen()) << error;
        return std::make_unique<veldrv::SimCard>(veldrv::SimCardEntry{0x48F0, 0xE800, 0xE400}, m_observedFolder.get());
    }

    TempDir state;

private:
    LoadedDriver m_library;
    std::unique_ptr<veldrv::StateFolder> m_observedFolder; // the state folder as veldrv-sim opens it
};
