// The colours the painted setup controls draw with, as their pictures hold them.
#pragma once

#include <QRgb>

inline constexpr QRgb Black = 0xFF000000;
inline constexpr QRgb White = 0xFFFFFFFF;
inline constexpr QRgb Grey = 0xFF808080;
inline constexpr QRgb Red = 0xFFFF0000;
inline constexpr QRgb Maroon = 0xFF800000;
inline constexpr QRgb Yellow = 0xFFFFFF00;
