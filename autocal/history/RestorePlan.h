// What bringing back an earlier calibration block changes on the card: the differences of two
// blocks, in the block's order, as a person checks them before confirming.
#pragma once

#include "CalRegisters.h"

#include <string>
#include <vector>

namespace autocal {

struct BlockDifference {
    enum class What {
        MinScaleTrim,  // values are trim field values 0..4080
        FullScaleTrim, // values are trim field values 61440..65520
        RangeRegister, // values are range indices (above 6: no range)
        OtherByte,     // a byte the calibration does not address (0xE0..0xEF)
    };
    What what = What::MinScaleTrim;
    int range = -1;   // range index of a trim, else -1
    int channel = -1; // channel of a trim or range register, else -1
    int offset = 0;   // offset of the byte in the block
    int oldValue = 0; // on the card now
    int newValue = 0; // after the restore
};

std::vector<BlockDifference> blockDifferences(const CalImage &current, const CalImage &restored);

// One line, e.g. "channel 3, +/-10V, full-scale trim: 65008 -> 65040",
// "channel 3, range register: 0-5V -> +/-10V", "byte E3: 12 -> 34".
std::string differenceText(const BlockDifference &difference);

} // namespace autocal
