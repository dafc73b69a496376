#pragma once
// Names for components created at run time, unique among everything a window owns.
#include <QString>

class QObject;

// `base` followed by the smallest number from 1 upward that no object owned by `owner` (at any
// depth) carries as its name yet: "Settings1", then "Settings2".
QString UniqueComponentName(const QObject *owner, const QString &base);
