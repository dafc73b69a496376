// The simulated card set as VELDRV_SIM_CARDS describes it: "DEVID@BASE:BAR3,...", hexadecimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldrv {

struct SimCardEntry {
    uint32_t deviceId = 0; // PCI device identifier
    uint32_t base = 0;     // I/O base of the 256 register ports
    uint32_t bar3Base = 0; // I/O base of the 256 calibration block ports
};

struct SimCardList {
    std::vector<SimCardEntry> cards;    // accepted items, in the order given
    std::vector<std::string> problems; // one line per item left out
};

// The card set used when VELDRV_SIM_CARDS is not set.
inline constexpr std::string_view defaultSimCards = "48F0@E800:E400,48E8@D800:D400";

// Number of ports each of a card's two windows decodes.
inline constexpr uint32_t simWindowSize = 256;

// The value of 1 to maxDigits hexadecimal digits (either case), or nothing.
std::optional<uint32_t> parseHex(std::string_view digits, size_t maxDigits);

// Parses a card list. A malformed item, or one whose windows overlap a window of an item
// accepted before it (or each other), is left out with a problem line naming it. Blanks
// around items are allowed; an empty text means no cards.
SimCardList parseSimCards(std::string_view text);

// The card list of VELDRV_SIM_CARDS, or of defaultSimCards when the variable is not set.
SimCardList simCardsFromEnvironment();

} // namespace veldrv
