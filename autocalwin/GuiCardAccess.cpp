/*
 * Carries each register access over to the thread of m_owner, so that an engine on a worker thread
 * never touches the card itself. The overrides all wrap one call on m_card in onOwnerThread and
 * return what it read.
 */
#include "GuiCardAccess.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <exception>

GuiCardAccess::GuiCardAccess(QObject *owner, const CalRegisters &card)
    : m_owner(owner)
    , m_card(card)
{
}

void GuiCardAccess::onOwnerThread(const std::function<void()> &access)
{
    // A blocking queued call to the caller's own thread would deadlock, so here the access runs
    // directly.
    if (QThread::currentThread() == m_owner->thread()) {
        access();
        return;
    }
    std::exception_ptr failure;
    // Blocks until the owner's event loop has run the lambda, which keeps the captured references
    // valid. An exception must not escape into that loop, so it is carried back in failure.
    QMetaObject::invokeMethod(
        m_owner,
        [&] {
            try {
                access();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

CalImage GuiCardAccess::readBlock()
{
    CalImage image{};
    onOwnerThread([&] { image = m_card.ReadBlock(); });
    return image;
}

void GuiCardAccess::writeBlock(const CalImage &image)
{
    onOwnerThread([&] { m_card.WriteBlock(image); });
}

int GuiCardAccess::readRange(int channel)
{
    int range = 0;
    onOwnerThread([&] { range = m_card.ReadRange(channel); });
    return range;
}

void GuiCardAccess::writeRange(int channel, int range)
{
    onOwnerThread([&] { m_card.WriteRange(channel, range); });
}

int GuiCardAccess::readTrim(TCalMode mode, int range, int channel)
{
    int fieldValue = 0;
    onOwnerThread([&] { fieldValue = m_card.ReadTrim(mode, range, channel); });
    return fieldValue;
}

void GuiCardAccess::writeTrim(TCalMode mode, int range, int channel, int fieldValue)
{
    onOwnerThread([&] { m_card.WriteTrim(mode, range, channel, fieldValue); });
}

void GuiCardAccess::writeOutput(int channel, int word)
{
    onOwnerThread([&] { m_card.WriteOutput(channel, word); });
}
