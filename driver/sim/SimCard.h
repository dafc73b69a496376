// Register model of one simulated card: its two 256-port windows.
//
// Register window (card base): the output word of channel ch at offset 2 x ch (write only),
// two status bytes at offsets 10 and 15 (read only); every other offset reads 0.
// Calibration window (BAR 3 base): the 256-byte calibration block, read and write.
// Wider accesses are little-endian sequences of bytes; bytes past the end of a window are
// not decoded.
#pragma once

#include "AgeingStore.h"
#include "Backend.h"
#include "CalibrationStore.h"
#include "LiveView.h"
#include "SimCardList.h"

#include <cstdint>
#include <optional>
#include <string>

namespace veldrv {

// Fixed values of the status bytes in the register window.
inline constexpr uint32_t statusOffsetA = 10;
inline constexpr uint8_t statusValueA = 0x80;
inline constexpr uint32_t statusOffsetB = 15;
inline constexpr uint8_t statusValueB = 0x5A;

class SimCard {
public:
    // Opens (or creates) the card's files in folder: card-BASE.bin for the calibration block
    // and card-BASE.live for the live view, BASE being four hex digits. Without a folder the
    // card lives in memory only. The folder must outlive the card.
    SimCard(const SimCardEntry &entry, const StateFolder *folder);

    const SimCardEntry &entry() const { return m_entry; }
    int channels() const { return m_channels; }

    uint32_t readRegisters(uint32_t offset, PortWidth width) const;
    void writeRegisters(uint32_t offset, PortWidth width, uint32_t value);
    uint32_t readCalibration(uint32_t offset, PortWidth width) const;
    void writeCalibration(uint32_t offset, PortWidth width, uint32_t value);

    uint16_t outputWord(int channel) const { return m_live.word(channel); }
    uint8_t rangeRegister(int channel) const;
    // Output [V, or mA in 4-20mA]; nothing when the range register selects no range.
    std::optional<double> output(int channel) const;
    // What the channel, aged as it is, puts out at word in the range a register value selects.
    std::optional<double> outputAt(int channel, uint8_t rangeRegister, uint16_t word) const;

    CalibrationBlock calibrationBlock() const { return m_calibration.block(); }
    // Empty when the block lives in memory only.
    const std::string &calibrationFile() const { return m_calibration.path(); }
    // Factory calibration block, all output words 0 and no ageing: as new, after a power cycle.
    void resetToFactory();
    CardAgeing ageing() const { return m_ageingStore.current(); }
    // Moves the natural points as days more days of use would (see aged()); false with error set
    // to one line when the ageing cannot be kept, the card then as it was.
    bool age(int days, uint64_t seed, std::string &error);
    // Brings the live view in line with the calibration block, which another process may
    // have changed.
    void refreshLiveView();

private:
    // Shows the channel's range register and output in the live view. The word is left alone:
    // only the program driving the card writes it.
    void updateOutput(int channel);

    SimCardEntry m_entry;             // identifiers and bases
    int m_channels;                 // analog outputs
    CalibrationStore m_calibration; // the calibration block and its file
    LiveView m_live;                // output words, ranges and outputs for other processes
    AgeingStore m_ageingStore;      // how far use has moved the natural points
};

} // namespace veldrv
