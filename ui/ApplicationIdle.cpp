#include "ApplicationIdle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <exception>

namespace {

// Carries an exception raised by an idle handler to the event loop, where it is raised again
// inside event delivery: there the application's standard error report catches it.
class RaiseAgainEvent final : public QEvent
{
public:
    static inline const auto kType = QEvent::Type(QEvent::registerEventType());
    explicit RaiseAgainEvent(std::exception_ptr error) : QEvent(kType), error_(std::move(error)) {}
    std::exception_ptr error_;
};

class IdleHook final : public QObject
{
public:
    IdleHook()
    {
        if (auto *dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &IdleHook::Idle);
    }

    void Install(QObject *context, TIdleEvent handler)
    {
        context_ = context;
        handler_ = std::move(handler);
    }

    bool Installed() const { return handler_ && context_; }

    bool event(QEvent *event) override
    {
        if (event->type() == RaiseAgainEvent::kType)
            std::rethrow_exception(static_cast<RaiseAgainEvent *>(event)->error_);
        return QObject::event(event);
    }

private:
    void Idle()
    {
        if (running_ || !handler_)
            return;
        if (!context_) {
            handler_ = nullptr;
            return;
        }
        // The handler may replace or remove itself, so it runs from a copy.
        const TIdleEvent handler = handler_;
        bool done = true;
        running_ = true;
        try {
            handler(QCoreApplication::instance(), done);
        } catch (...) {
            QCoreApplication::postEvent(this, new RaiseAgainEvent(std::current_exception()));
        }
        running_ = false;
        auto *dispatcher = QAbstractEventDispatcher::instance(thread());
        if (!done && dispatcher)
            dispatcher->wakeUp();   // the loop comes back here without waiting
    }

    QPointer<QObject> context_;
    TIdleEvent handler_;
    bool running_ = false;   // idle moments inside a handler (a message box) do not run it again
};

IdleHook &Hook()
{
    // Parented to the application, so it goes with it.
    static QPointer<IdleHook> hook;
    if (!hook) {
        hook = new IdleHook;
        hook->setParent(QCoreApplication::instance());
    }
    return *hook;
}

} // namespace

void SetApplicationIdleHandler(QObject *context, TIdleEvent handler)
{
    Hook().Install(context, std::move(handler));
}

void ClearApplicationIdleHandler()
{
    Hook().Install(nullptr, nullptr);
}

bool HasApplicationIdleHandler()
{
    return Hook().Installed();
}
