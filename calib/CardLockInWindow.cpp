#include "CardLockInWindow.h"

#include <QMessageBox>
#include <QWidget>

cardmodel::CardLock LockCardInWindow(QWidget *parent, uint16_t cardBase, const std::string &holder)
{
    cardmodel::CardLock lock(cardBase, holder);
    static bool told = false;
    if (!lock.unguarded().empty() && !told) {
        told = true;
        QMessageBox::warning(parent, parent ? parent->window()->windowTitle() : QString(),
                             QString::fromStdString(lock.unguarded()) + QLatin1Char('.'));
    }
    return lock;
}
