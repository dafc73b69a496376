#include "ClosedListWheel.h"

#include <QComboBox>
#include <QEvent>

namespace {

class WheelFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return QObject::eventFilter(watched, event);
        // Consumed here but left unaccepted, so it travels on to the parent. An opened
        // list's wheel events go to its popup, not to the list itself.
        event->ignore();
        return true;
    }
};

} // namespace

void IgnoreWheelWhileClosed(QComboBox *list)
{
    list->installEventFilter(new WheelFilter(list));
    list->setFocusPolicy(Qt::StrongFocus);
}
