// Makes a clean drawing look photographed: uneven light, a glare on the gloss, lens softness, sensor noise.
#pragma once

#include <QImage>

QImage finishAsPhotograph(const QImage &drawing);
