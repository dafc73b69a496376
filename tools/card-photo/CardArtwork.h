// The card seen from above on a light table: board, copper, silkscreen and parts.
#pragma once

#include <QImage>

inline constexpr int PhotoWidth = 600;
inline constexpr int PhotoHeight = 274;

// Draws the picture at scale times the photograph's size (drawing large and scaling down smooths it).
QImage drawCardArtwork(int scale);
