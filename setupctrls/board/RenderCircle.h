#pragma once
// The glowing circle of a highlight, blended over the picture beneath it.
#include "SetupTypes.h"

#include <QImage>

// Blends the ellipse inscribed in `image` (which holds the background) with `color` at
// `strength`: a faint inner fill and a ring peaking at 0.875 of the radius. With `whiteCore`
// the middle of the ring turns white. All arithmetic is in 32-bit floats and channels are
// rounded half to even, so results match pixel for pixel. The image must be at least 2 x 2.
void RenderCircle(QImage &image, float strength, TColor color, bool whiteCore);
