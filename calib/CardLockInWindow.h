// The calibration program's way to a card's lock: the trim steps, every other write of the
// calibration window, the automatic run and the restore take it through here.
#pragma once

#include "CardLock.h"

#include <optional>
#include <string>

class QWidget;

// Takes the lock of the card at cardBase for holder ("calib (trim step)"). Throws CardBusy,
// naming the program that holds it, for the caller's error box. Without a usable lock folder
// the card is used unguarded and a warning box says so, once per program.
cardmodel::CardLock LockCardInWindow(QWidget *parent, uint16_t cardBase, const std::string &holder);

// The card's lock held by a window for one write. A window that already holds the card (a trim
// step, or Set All Ranges around each channel's Set) writes under that lock, since a second lock
// of the same card in the same program would refuse the program itself. Otherwise the lock is
// taken into held for the scope and released at its end. Throws as LockCardInWindow does, before
// anything is written.
class CardWriteLock
{
public:
    CardWriteLock(std::optional<cardmodel::CardLock> &held, QWidget *parent, uint16_t cardBase,
                  const std::string &holder);
    ~CardWriteLock();
    CardWriteLock(const CardWriteLock &) = delete;
    CardWriteLock &operator=(const CardWriteLock &) = delete;

private:
    std::optional<cardmodel::CardLock> &m_held;
    bool m_taken = false; // the lock is this scope's, to be released at its end
};
