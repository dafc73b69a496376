// What the calibration window says when the user selects a card on which a run was cut off
// (killed, power lost) and may have left a partly written calibration: a message box that
// offers to put back the block that run found, now or later.
#pragma once

#include "CardLock.h"

#include <cstdint>
#include <functional>

class QWidget;

// Asks, when the card at cardBase needs it, before the window reads the card; restores on
// Restore now, holding the lock lockCard takes (which throws CardBusy, naming the holder, and
// nothing is written). Says nothing when the card is fine or its history cannot be read.
void OfferRestoreAfterInterruption(QWidget *parent, std::uint16_t cardBase,
                                   const std::function<cardmodel::CardLock()> &lockCard);
