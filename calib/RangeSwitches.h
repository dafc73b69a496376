#pragma once

class QImage;
class TImage;

// Draws the bank of three switches for code into the top left 31 x 30 pixels of
// canvas; everything else keeps what it held.
void DrawRangeSwitches(QImage &canvas, int code);

// The bank with every slot empty: no switch setting looks like it, so a technician cannot
// read a setting from it. Drawn for a channel whose range is unknown.
void DrawEmptyRangeSwitches(QImage &canvas);

// The bank for a range index's switch code, or the empty bank for an index that is no range.
void DrawRangeDiagram(QImage &canvas, int index);

// The diagram of a range index into an image control, which then repaints: the bank for
// the index's switch code, or the empty bank for an index that is no range (-1, none chosen).
void ShowRangeDiagram(TImage *image, int index);
