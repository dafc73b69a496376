#include "StoreWork.h"

#include "HistoryFolders.h"

#include <QThreadPool>

#include <mutex>

// Where a job's outcome goes: the StoreWork while it lives. The lock is held while an outcome
// is posted, so the StoreWork cannot go in between; once it is gone, Qt discards what was
// posted to it.
struct StoreWork::Mailbox
{
    std::mutex mutex;
    StoreWork *owner = nullptr;
};

StoreWork::StoreWork(QObject *parent)
    : QObject(parent)
    , m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->owner = this;
}

StoreWork::~StoreWork()
{
    const std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->owner = nullptr;
}

void StoreWork::drop()
{
    m_awaited = 0;
}

std::unique_ptr<records::Store> StoreWork::openConfiguredStore()
{
    records::ImportReport imported;
    return records::openStore(imported);
}

void StoreWork::post(std::function<std::function<void()>()> job)
{
    const quint64 id = m_awaited = ++m_job;
    QThreadPool::globalInstance()->start([mailbox = m_mailbox, job = std::move(job), id] {
        std::function<void()> outcome = job();
        const std::lock_guard lock(mailbox->mutex);
        if (StoreWork *owner = mailbox->owner) {
            QMetaObject::invokeMethod(
                owner,
                [owner, id, outcome = std::move(outcome)] {
                    if (owner->m_awaited != id)
                        return;
                    owner->m_awaited = 0;
                    outcome();
                },
                Qt::QueuedConnection);
        }
    });
}
