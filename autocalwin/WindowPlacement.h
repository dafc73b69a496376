// Where a window that remembers its place opens: where it was, unless that no longer fits a
// screen (a monitor unplugged, a smaller resolution), then as near as fits.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;

// frame moved, and shrunk where it is larger, onto the work area it overlaps most, or the first
// of workAreas when it overlaps none.
QRect FitFrame(const QRect &frame, const QList<QRect> &workAreas);

// Sizes and places window as it was when SaveWindowPlace last kept it under key in the
// program's settings, brought onto a screen; a window never kept gets defaultSize, centred on
// the primary screen. Either way its frame lies within the screen's work area, as far as the
// window's layout lets it shrink.
void RestoreWindowPlace(QWidget *window, const QString &key, const QSize &defaultSize);
void SaveWindowPlace(const QWidget *window, const QString &key);
