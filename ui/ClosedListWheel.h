#pragma once

class QComboBox;

// Keeps the mouse wheel from changing a closed drop-down list: the wheel scrolls past it
// (to its parent) and does not give it the focus. The list then changes only by a click,
// the keyboard or its opened list, so a scroll over a window never picks an item.
void IgnoreWheelWhileClosed(QComboBox *list);
