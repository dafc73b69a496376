#pragma once
// The upright geometry of the three-pin jumper picture. A slash is a division truncating toward
// zero; round() takes the nearest integer, a value exactly halfway going to the even neighbour.
#include "SetupTypes.h"

#include <optional>

struct JumperGeometry {
    int leftPin;    // P = round((W - 2) / 4.5) + 1, centre column of the left pin
    int radius;     // d = min((P - 1) / 3, round((H - 2) / 4)), never below 0
    int centreRow;  // cy = H / 2, of all three pins
    int middlePin;  // cx = W / 2, centre column of the middle pin
    int rightPin;   // W - P, centre column of the right pin
    int gap;        // G = cx - P + 2; the shunt reaches G / 2 beyond the middle pin's centre
};

JumperGeometry jumperGeometry(int width, int height);

// The columns the shunt covers (x1 inclusive, x2 exclusive); empty for an open jumper.
struct ShuntColumns {
    int x1, x2;
};
std::optional<ShuntColumns> jumperShunt(TJumperState state, const JumperGeometry &geometry,
                                        int width);

// The state a click moves the jumper to.
TJumperState nextJumperState(TJumperState state, bool allowOpen);
