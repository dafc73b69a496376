// A calibration window on the simulated cards, with modal dialogs answered.
#pragma once

#include "CalRegisters.h"
#include "MainUnit.h"
#include "SimCards.h"

#include "ModalWatcher.h"

#include <gtest/gtest.h>

#include <memory>

class MainFrmFixture : public ::testing::Test
{
protected:
    // Every trim byte of the first card's block set to its offset, range registers 0,
    // before the window is created.
    void SetUp() override;

    // Brings the window from range selection into mode.
    void Reach(TCalMode mode);

    // Trim accesses (inb/outb below 0xE0) of the block at calBase since the last mark.
    static std::vector<PortAccess> TrimAccesses(uint32_t calBase);

    static CalImage KnownBlock();

    ModalWatcher watcher; // before the window: creation may show a box
    std::unique_ptr<TMainFrm> frm;
};
