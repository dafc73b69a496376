// The records store's lines for the user (an event kept in its folder while the store cannot
// be reached, kept events uploaded) brought to the windows. They come from whichever thread
// wrote the history, the engine's during a run; each goes to standard error at once and to
// the GUI thread as told.
#pragma once

#include <QObject>
#include <QString>

#include <string>

class StoreNotices : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // From any thread.
    void tell(const std::string &line);

signals:
    // On the GUI thread, in the order told.
    void told(const QString &line);
};
