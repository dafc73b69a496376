/*
 * Moves the two trims of each range and channel by random steps, all drawn from one generator
 * seeded by the caller.
 */
#include "Detune.h"

#include <random>

namespace veldrv {

CalibrationBlock detunedBlock(const CalibrationBlock &block, int channels, uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> steps(detuneMinSteps, detuneMaxSteps);
    std::bernoulli_distribution down(0.5);
    CalibrationBlock detuned = block;
    for (int range = 0; range < rangeCount; ++range) {
        for (int channel = 0; channel < channels; ++channel) {
            for (const int offset : {minScaleTrimOffset(range, channel), fullScaleTrimOffset(range, channel)}) {
                // The order of draws, steps before direction, decides what a seed gives.
                const int by = steps(random);
                // Away from an end of the trim range when the chosen way has no room.
                const bool lower = down(random) ? block[offset] >= by : block[offset] + by > 255;
                // With by 10, a trim of 250 must go down to 240, and one of 5 must go up to 15.
                detuned[offset] = static_cast<uint8_t>(lower ? block[offset] - by : block[offset] + by);
            }
        }
    }
    return detuned;
}

} // namespace veldrv
