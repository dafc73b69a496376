// A calibration window on the simulated cards, with modal dialogs answered.
#pragma once

#include "CalRegisters.h"
#include "MainUnit.h"
#include "SimCards.h"

#include "ModalWatcher.h"

#include "QtPrinting.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cstdint>
#include <memory>

// The calibration blocks of the first simulated card and of the second.
inline constexpr uint32_t CalBase = 0xE400;
inline constexpr uint32_t SecondCalBase = 0xD400;
// The red of the range switches' knobs as the window draws them.
inline constexpr QRgb KnobRed = qRgb(207, 0, 0);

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
