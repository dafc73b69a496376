// Channel counts of the card family, by device identifier.
#pragma once

#include <array>
#include <cstdint>

namespace veldrv {

// Most channels any card of the family has; the register layout has room for this many.
inline constexpr int maxChannels = 16;

struct CardModel {
    uint32_t deviceId; // PCI device identifier
    int channels;      // analog outputs on the card
};

inline constexpr std::array<CardModel, 5> cardModels{{
    {0x48D0, 2}, {0x48D8, 4}, {0x48E0, 6}, {0x48E8, 8}, {0x48F0, 16},
}};

// Identifiers outside the table are simulated with the full set of channels.
constexpr int channelCount(uint32_t deviceId)
{
    for (const auto &model : cardModels)
        if (model.deviceId == deviceId)
            return model.channels;
    return maxChannels;
}

} // namespace veldrv
