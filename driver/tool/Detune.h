// veldrv-sim detune: scrambles a card's stored trims, so that a calibration finds something
// to correct.
#pragma once

#include "CalibrationBlock.h"

#include <cstdint>

namespace veldrv {

// Fewest and most trim steps a detuned trim is off.
inline constexpr int detuneMinSteps = 3;
inline constexpr int detuneMaxSteps = 40;

// block with the trims of every range of the first `channels` channels moved 3 to 40 steps up
// or down, staying within the trim range (0..255 as stored), chosen by seed; every other byte
// is left alone.
CalibrationBlock detunedBlock(const CalibrationBlock &block, int channels, uint64_t seed);

} // namespace veldrv
