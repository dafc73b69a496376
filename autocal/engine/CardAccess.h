// The calibration engine's way to the card: the registers of one card, as the calibration
// window reaches them. A program that runs the engine on a worker thread hands it an
// implementation that performs every access on the one thread that owns the card.
#pragma once

#include "CalRegisters.h"

namespace autocal {

class CardAccess {
public:
    virtual ~CardAccess() = default;
    virtual CalImage readBlock() = 0;
    virtual void writeBlock(const CalImage &image) = 0;
    virtual int readRange(int channel) = 0;
    virtual void writeRange(int channel, int range) = 0;
    // Trims in field values, with the calibration window's encodings and 10 ms waits.
    virtual int readTrim(TCalMode mode, int range, int channel) = 0;
    virtual void writeTrim(TCalMode mode, int range, int channel, int fieldValue) = 0;
    virtual void writeOutput(int channel, int word) = 0;
};

} // namespace autocal
