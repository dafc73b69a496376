/*
 * Derives the pin positions from the picture's size, then the shunt's columns from those pins, and
 * steps the jumper through its states.
 */
#include "JumperGeometry.h"

#include <algorithm>
#include <cmath>

JumperGeometry jumperGeometry(int width, int height)
{
    // std::nearbyint rounds halfway values to the even neighbour.
    JumperGeometry g{};
    g.leftPin = int(std::nearbyint((width - 2) / 4.5)) + 1;
    // The outer limit of zero keeps tiny pictures from yielding a negative radius.
    g.radius = std::max(0, std::min((g.leftPin - 1) / 3, int(std::nearbyint((height - 2) / 4.0))));
    g.centreRow = height / 2;
    g.middlePin = width / 2;
    g.rightPin = width - g.leftPin;
    g.gap = g.middlePin - g.leftPin + 2;
    return g;
}

std::optional<ShuntColumns> jumperShunt(TJumperState state, const JumperGeometry &geometry,
                                        int width)
{
    switch (state) {
    case jsLeft:
        // At width 47 the left pin is 11, the middle 23 and the gap 14: left covers columns 0 to
        // 29, right 16 to 46.
        return ShuntColumns{0, geometry.middlePin + geometry.gap / 2};
    case jsRight:
        return ShuntColumns{geometry.middlePin - geometry.gap / 2, width};
    case jsOpen:
        break;
    }
    return std::nullopt;
}

TJumperState nextJumperState(TJumperState state, bool allowOpen)
{
    switch (state) {
    case jsOpen:
        return jsLeft;
    case jsLeft:
        return jsRight;
    case jsRight:
        break;
    }
    // Without allowOpen, clicks alternate between left and right.
    return allowOpen ? jsOpen : jsLeft;
}
