/*
 * Prints a line, then queues its own copy for told, so the caller's string may go.
 */
#include "StoreNotices.h"

#include <cstdio>

void StoreNotices::tell(const std::string &line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    QMetaObject::invokeMethod(this, [this, text = QString::fromStdString(line)] { emit told(text); },
                              Qt::QueuedConnection);
}
