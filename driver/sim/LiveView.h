// A card's live state in a small shared memory-mapped file next to its calibration block, so
// that another process (veldrv-sim meter) sees what a program drives while it drives it.
//
// File layout (native byte order, 208 bytes):
//   0   char[8]     "VELDRVLV"
//   8   uint32      layout version, 1
//   12  uint32      device identifier
//   16  uint32      card base
//   20  uint32      BAR 3 base
//   24  uint32      channels of the card
//   28  uint32      0
//   32  double[16]  output of each channel [V, or mA in 4-20mA]; NaN when its range register
//                   selects no range
//   160 uint16[16]  output word of each channel, as last written
//   192 uint8[16]   range register of each channel
// The output words stay as last written after the program ends, as a card keeps driving its
// outputs; a file with the wrong header starts over with all words 0, one of the wrong size is
// renamed aside and made afresh.
#pragma once

#include "CardModels.h"
#include "StateDirectory.h"

#include <cstdint>
#include <string>

namespace veldrv {

struct LiveViewData {
    char magic[8];                  // "VELDRVLV"
    uint32_t version;               // liveViewVersion
    uint32_t deviceId;              // PCI device identifier
    uint32_t base;                  // card base
    uint32_t bar3Base;              // BAR 3 base
    uint32_t channels;              // analog outputs on the card
    uint32_t reserved;              // 0
    double output[maxChannels];     // output [V or mA], NaN for no output
    uint16_t word[maxChannels];     // output word
    uint8_t rangeRegister[maxChannels]; // range register
};
static_assert(sizeof(LiveViewData) == 208);

inline constexpr uint32_t liveViewVersion = 1;

class LiveView {
public:
    // Maps the file name in folder, opened as openStateFile does, starting it over as needed.
    // When the file cannot be used the view lives in memory only (one line on standard
    // error); without a folder, silently.
    LiveView(const StateFolder *folder, const std::string &name, uint32_t deviceId, uint32_t base, uint32_t bar3Base,
             uint32_t channels);
    ~LiveView();
    LiveView(const LiveView &) = delete;
    LiveView &operator=(const LiveView &) = delete;

    uint16_t word(int channel) const;
    uint8_t rangeRegister(int channel) const;
    double output(int channel) const;

    void setWord(int channel, uint16_t word);
    void setOutput(int channel, uint8_t rangeRegister, double output);

private:
    LiveViewData *m_data = nullptr; // the mapped file, or m_memory
    LiveViewData m_memory{};        // the view while the file cannot be used
};

} // namespace veldrv
