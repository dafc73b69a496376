#pragma once
// Anchoring of a child control to the edges of its parent: when the parent is resized, an edge
// in the set keeps its distance, both edges of an axis stretch the control, and an axis with
// neither edge keeps the control's centre at the same proportion of the parent.
#include "SetupTypes.h"

#include <QRect>
#include <QSize>

class QWidget;

// Where a control recorded at `recorded` inside a parent of size `recordedParent` goes when that
// parent becomes `parent` in size.
QRect anchoredGeometry(TAnchors anchors, const QRect &recorded, const QSize &recordedParent,
                       const QSize &parent);

// Gives the control these anchors from its current place on; follows the control when it moves
// to another parent. akLeft | akTop (the default) leaves the control where it is.
void setControlAnchors(QWidget *control, TAnchors anchors);
TAnchors controlAnchors(const QWidget *control);
