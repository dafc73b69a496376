/*
 * Counts upward until findChild, which searches recursively, finds no such name; a null owner gets
 * number 1.
 */
#include "ComponentNames.h"

#include <QObject>

QString UniqueComponentName(const QObject *owner, const QString &base)
{
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!owner || !owner->findChild<QObject *>(name))
            return name;
    }
}
