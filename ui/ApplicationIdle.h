#pragma once
#include <QObject>

#include <functional>

// The application's idle event: one handler at a time, run each time the GUI thread's event
// queue has run empty and the event loop is about to wait. Done comes in true; a handler that
// sets it false gets another call without waiting for the next event.
using TIdleEvent = std::function<void(QObject *Sender, bool &Done)>;

// Installs the handler in place of any other. It is dropped when context is destroyed, so a
// handler never outlives the object it works on.
void SetApplicationIdleHandler(QObject *context, TIdleEvent handler);

// Removes the handler; a handler may remove itself while it runs.
void ClearApplicationIdleHandler();

bool HasApplicationIdleHandler();
