// The calibration program's way to a card's lock: the trim steps, the automatic run and the
// restore take it through here.
#pragma once

#include "CardLock.h"

#include <string>

class QWidget;

// Takes the lock of the card at cardBase for holder ("calib (trim step)"). Throws CardBusy,
// naming the program that holds it, for the caller's error box. Without a usable lock folder
// the card is used unguarded and a warning box says so, once per program.
cardmodel::CardLock LockCardInWindow(QWidget *parent, uint16_t cardBase, const std::string &holder);
