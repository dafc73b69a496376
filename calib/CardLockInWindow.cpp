/*
 * Takes a card's lock on behalf of a window, either outright or for one scope that reuses a lock
 * already held.
 */
#include "CardLockInWindow.h"

#include <QMessageBox>
#include <QWidget>

cardmodel::CardLock LockCardInWindow(QWidget *parent, uint16_t cardBase, const std::string &holder)
{
    cardmodel::CardLock lock(cardBase, holder);
    static bool told = false;
    if (!lock.unguarded().empty() && !told) {
        // Set before the box opens, because the box runs its own event loop, in which another lock
        // could be taken.
        told = true;
        QMessageBox::warning(parent, parent ? parent->window()->windowTitle() : QString(),
                             QString::fromStdString(lock.unguarded()) + QLatin1Char('.'));
    }
    return lock;
}

CardWriteLock::CardWriteLock(std::optional<cardmodel::CardLock> &held, QWidget *parent, uint16_t cardBase,
                             const std::string &holder)
    : m_held(held)
{
    if (m_held)
        return;
    m_held = LockCardInWindow(parent, cardBase, holder);
    // Reached only when the lock was obtained; a borrowed lock leaves this false and outlives the
    // scope.
    m_taken = true;
}

CardWriteLock::~CardWriteLock()
{
    if (m_taken)
        m_held.reset();
}
