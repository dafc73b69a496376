#pragma once
#include <QIcon>

// The exit button's 16 x 16 picture: a red prohibition sign (a ring crossed by a bar
// from top left to bottom right), with a grey twin for the disabled button.
QIcon ExitGlyph();

// One of the two pictures in the given colour.
QPixmap ProhibitionSign(const QColor &color);
