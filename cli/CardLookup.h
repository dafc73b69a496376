// The card a command line names by its base: either of its bases, as calib-cli list shows them.
#pragma once

#include "History.h"

#include <optional>
#include <string>

namespace cli {

struct FoundCard {
    autocal::CardKey key;  // device identifier and card base
    uint16_t calBase = 0;  // BAR 3 base: the calibration block
    int channels = 0;      // analog outputs
    std::string model;     // e.g. "Vantor-16"
};

// The supported card at base (hexadecimal, "E800" or "0xE800"; either base); nothing, with
// error set to one line ("no card at E000"; "E8G0 is not a hexadecimal base"), otherwise.
std::optional<FoundCard> findCard(const std::string &base, std::string &error);

} // namespace cli
