// Work on the records store away from the GUI thread: a PostgreSQL server that is down takes
// up to ten seconds to refuse, an SQLite file another program keeps locked as long. Each job
// opens a store of its own (with this user's history imported, as calib-cli's commands do) on
// a thread of Qt's global pool, since a Qt SQL connection belongs to the thread that made it,
// and hands its outcome back to the GUI thread. An outcome of a job that a later job replaced,
// that was dropped, or whose StoreWork is gone never arrives.
#pragma once

#include "Store.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>

class StoreWork : public QObject
{
    Q_OBJECT

public:
    explicit StoreWork(QObject *parent = nullptr);
    // Outcomes still on their way are dropped; the jobs themselves end on their own.
    ~StoreWork() override;

    // Runs work on a store of its own off the GUI thread, then, on the GUI thread, done with
    // what it returned or failed with what opening the store or work threw.
    template <class Result>
    void start(std::function<Result(records::Store &)> work, std::function<void(const Result &)> done,
               std::function<void(std::exception_ptr)> failed)
    {
        post([work = std::move(work), done = std::move(done), failed = std::move(failed)]() -> std::function<void()> {
            try {
                const Result result = withStore(work);
                return [done, result] { done(result); };
            } catch (...) {
                return [failed, error = std::current_exception()] { failed(error); };
            }
        });
    }
    // What was started so far never arrives.
    void drop();
    // An outcome is awaited.
    bool busy() const { return m_awaited != 0; }

private:
    struct Mailbox;

    // The store opened, its history imported, then work; the store closed on this thread.
    template <class Result>
    static Result withStore(const std::function<Result(records::Store &)> &work)
    {
        const std::unique_ptr<records::Store> store = openConfiguredStore();
        return work(*store);
    }
    static std::unique_ptr<records::Store> openConfiguredStore();
    // Runs job on the pool; what it returns runs on the GUI thread when it is still awaited.
    void post(std::function<std::function<void()>()> job);

    std::shared_ptr<Mailbox> m_mailbox;
    quint64 m_job = 0;     // the newest job started
    quint64 m_awaited = 0; // the job whose outcome is awaited; 0: none
};
