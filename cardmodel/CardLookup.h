// The card a command line names by its base: either of its bases, as calib-cli list shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cardmodel {

// A card as its records name it: device identifier and card base.
struct CardKey {
    uint32_t deviceId = 0;
    uint16_t cardBase = 0;
};

struct FoundCard {
    CardKey key;           // device identifier and card base
    uint16_t calBase = 0;  // BAR 3 base: the calibration block
    int channels = 0;      // analog outputs
    std::string model;     // e.g. "Vantor-16"
    std::string pciSlot;   // e.g. "0000:03:00.0"; empty for a simulated card
};

// A base as typed: 1 to 4 hexadecimal digits, with or without 0x in front.
std::optional<uint16_t> parseBase(std::string text);

// The supported cards the driver lists, in its order.
std::vector<FoundCard> supportedCards();

// The model name of a supported card, e.g. "Vantor-16".
std::string cardModel(uint32_t deviceId, int channels);

// The model names of every supported card.
std::vector<std::string> supportedModels();

// The supported card at base (hexadecimal, "E800" or "0xE800"; either base); nothing, with
// error set to one line ("no card at E000"; "E8G0 is not a hexadecimal base"), otherwise.
std::optional<FoundCard> findCard(const std::string &base, std::string &error);

// The supported card with base as either of its bases, as the driver reports it now.
std::optional<FoundCard> cardAt(uint16_t base);

} // namespace cardmodel
