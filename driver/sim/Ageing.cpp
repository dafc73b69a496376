/*
 * Moves a card's natural points by random drift and turns the result into the fixed-size bytes of
 * its file and back. The ageing functions share no state: each takes its input and returns a new
 * value. Encoder and decoder walk the channels in the same order from the same offset, so a change
 * to one needs the same change in the other.
 */
#include "Ageing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace veldrv {
namespace {

constexpr char ageingMagic[8] = {'V', 'E', 'L', 'D', 'R', 'V', 'A', 'G'};
constexpr uint32_t ageingVersion = 1;
constexpr size_t driftOffset = 16;
constexpr double daysPerYear = 365;

struct DriftRange {
    double least; // [words per square-root year]
    double most;
};

} // namespace

CardAgeing aged(const CardAgeing &ageing, int days, uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::bernoulli_distribution weak(1.0 / 8);
    std::bernoulli_distribution down(0.5);
    std::uniform_real_distribution<double> share(0, 1);
    // The square root of the time, not the time itself: 365 days give 1 and 1460 days give 2, so
    // four times the use doubles the drift.
    const double years = std::sqrt(days / daysPerYear);
    CardAgeing result = ageing;
    // Added in 64 bits and capped, so a card with a very high count stays at the maximum instead
    // of wrapping round to nearly new.
    result.days = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(ageing.days) + uint64_t(days), UINT32_MAX));
    for (ChannelDrift &channel : result.drift) {
        // Drawn once per channel, so both of its points are weak or steady together. The order of
        // the draws is part of the result: moving one changes what a given seed produces.
        const DriftRange range = weak(random) ? DriftRange{weakDriftPerYearLeast, weakDriftPerYearMost}
                                              : DriftRange{0, steadyDriftPerYear};
        for (double *point : {&channel.minScale, &channel.fullScale}) {
            // A weak channel with a share of 0.5 after 1460 days moves (24 + 24 * 0.5) * 2 = 72
            // words.
            const double by = (range.least + (range.most - range.least) * share(random)) * years;
            *point = std::clamp(*point + (down(random) ? -by : by), -largestDrift, largestDrift);
        }
    }
    return result;
}

std::array<uint8_t, ageingFileSize> encodeAgeing(const CardAgeing &ageing)
{
    std::array<uint8_t, ageingFileSize> bytes{};
    std::memcpy(bytes.data(), ageingMagic, sizeof ageingMagic);
    std::memcpy(bytes.data() + 8, &ageingVersion, sizeof ageingVersion);
    std::memcpy(bytes.data() + 12, &ageing.days, sizeof ageing.days);
    size_t at = driftOffset;
    for (const ChannelDrift &channel : ageing.drift) {
        for (const double point : {channel.minScale, channel.fullScale}) {
            std::memcpy(bytes.data() + at, &point, sizeof point);
            at += sizeof point;
        }
    }
    return bytes;
}

std::optional<CardAgeing> decodeAgeing(std::span<const uint8_t> bytes)
{
    uint32_t version = 0;
    // The size is tested first, so the fixed offsets read below lie inside the span.
    if (bytes.size() != ageingFileSize || std::memcmp(bytes.data(), ageingMagic, sizeof ageingMagic) != 0)
        return std::nullopt;
    std::memcpy(&version, bytes.data() + 8, sizeof version);
    if (version != ageingVersion)
        return std::nullopt;
    CardAgeing ageing;
    std::memcpy(&ageing.days, bytes.data() + 12, sizeof ageing.days);
    size_t at = driftOffset;
    for (ChannelDrift &channel : ageing.drift) {
        for (double *point : {&channel.minScale, &channel.fullScale}) {
            std::memcpy(point, bytes.data() + at, sizeof *point);
            at += sizeof *point;
            // NaN needs its own test, because comparing it with the limit is false and would let
            // it through.
            if (!std::isfinite(*point) || std::abs(*point) > largestDrift)
                return std::nullopt;
        }
    }
    return ageing;
}

} // namespace veldrv
