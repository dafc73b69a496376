/*
 * Answers byte, word and wider port accesses to one card's two windows by splitting them into
 * little-endian bytes, and keeps a live view of its outputs in step. Output words live in the live
 * view itself, range registers in the calibration block and drift in the ageing store. An output
 * is computed from all three, so a change to one of them must be followed by updateOutput for the
 * channels it touches.
 */
#include "SimCard.h"

#include "AnalogModel.h"
#include "Messages.h"

#include <cmath>
#include <cstdio>

namespace veldrv {
namespace {

std::string cardFile(uint32_t base, const char *suffix)
{
    // Base E800 with suffix "bin" gives card-E800.bin. Bases from the card list have at most four
    // digits, so names keep one length.
    char name[32];
    std::snprintf(name, sizeof name, "card-%04X.%s", base, suffix);
    return name;
}

// The numeric value of a PortWidth is used directly as its number of bytes.
unsigned byteCount(PortWidth width) { return static_cast<unsigned>(width); }

uint8_t byteOf(uint32_t value, unsigned i) { return static_cast<uint8_t>(value >> (8 * i)); }

} // namespace

// Members are initialised in the order the class declares them, so m_channels is ready when m_live
// takes it. Outputs also need the ageing store, which comes last, so they are first computed in
// the body.
SimCard::SimCard(const SimCardEntry &entry, const StateFolder *folder)
    : m_entry(entry), m_channels(channelCount(entry.deviceId)),
      m_calibration(folder, cardFile(entry.base, "bin"), factoryBlock(entry.base)),
      m_live(folder, cardFile(entry.base, "live"), entry.deviceId, entry.base, entry.bar3Base,
             static_cast<uint32_t>(m_channels)),
      m_ageingStore(folder, cardFile(entry.base, "age"))
{
    refreshLiveView();
}

uint32_t SimCard::readRegisters(uint32_t offset, PortWidth width) const
{
    uint32_t value = 0;
    for (unsigned i = 0; i < byteCount(width); ++i) {
        const uint32_t at = offset + i;
        // Bytes past the window read as FF and undefined ones as 0: a word read at offset 10 gives
        // 0080, one at offset 14 gives 5A00.
        const uint32_t byte = at >= simWindowSize ? 0xFF
                              : at == statusOffsetA ? statusValueA
                              : at == statusOffsetB ? statusValueB
                                                    : 0x00;
        value |= byte << (8 * i);
    }
    return value;
}

void SimCard::writeRegisters(uint32_t offset, PortWidth width, uint32_t value)
{
    // Gather the bytes per channel first, so a word write changes each output once.
    for (unsigned i = 0; i < byteCount(width);) {
        const uint32_t at = offset + i;
        const int channel = static_cast<int>(at / 2);
        // Channels only go up within an access, so once one is past the last output the remaining
        // bytes are dropped too.
        if (channel >= m_channels)
            break;
        // Starting from the current word keeps the half that a byte write does not touch: 12
        // written to offset 1 turns 5678 into 1278.
        uint16_t word = outputWord(channel);
        for (; i < byteCount(width) && (offset + i) / 2 == at / 2; ++i) {
            const unsigned shift = 8 * ((offset + i) % 2);
            word = static_cast<uint16_t>((word & ~(0xFFu << shift)) | (byteOf(value, i) << shift));
        }
        m_live.setWord(channel, word);
        updateOutput(channel);
    }
}

uint32_t SimCard::readCalibration(uint32_t offset, PortWidth width) const
{
    uint32_t value = 0;
    for (unsigned i = 0; i < byteCount(width); ++i) {
        const uint32_t at = offset + i;
        const uint32_t byte = at < simWindowSize ? m_calibration.read(static_cast<int>(at)) : 0xFF;
        value |= byte << (8 * i);
    }
    return value;
}

void SimCard::writeCalibration(uint32_t offset, PortWidth width, uint32_t value)
{
    for (unsigned i = 0; i < byteCount(width) && offset + i < simWindowSize; ++i) {
        const int at = static_cast<int>(offset + i);
        m_calibration.write(at, byteOf(value, i));
        // Range registers are taken to lie one byte per channel from the offset of channel 0.
        // Other calibration bytes are stored without recomputing an output here.
        const int channel = at - rangeRegisterOffset(0);
        if (channel >= 0 && channel < m_channels)
            updateOutput(channel);
    }
}

uint8_t SimCard::rangeRegister(int channel) const
{
    return m_calibration.read(rangeRegisterOffset(channel));
}

std::optional<double> SimCard::output(int channel) const
{
    return outputAt(channel, rangeRegister(channel), outputWord(channel));
}

std::optional<double> SimCard::outputAt(int channel, uint8_t rangeRegister, uint16_t word) const
{
    return outputValue(m_entry.base, channel, rangeRegister, word, m_ageingStore.current().drift[channel]);
}

bool SimCard::age(int days, uint64_t seed, std::string &error)
{
    // The new ageing is stored before the view is refreshed, so a failure leaves the shown outputs
    // as they were.
    if (!m_ageingStore.store(aged(m_ageingStore.current(), days, seed), error))
        return false;
    refreshLiveView();
    return true;
}

void SimCard::resetToFactory()
{
    m_calibration.resetToFactory();
    // A failure here is only reported; the words are still cleared, and the outputs below then
    // include the old drift.
    if (std::string error; !m_ageingStore.clear(error))
        report("veldrv: " + error + "; the card stays aged");
    for (int channel = 0; channel < m_channels; ++channel) {
        // The word goes first because updateOutput reads it back from the live view.
        m_live.setWord(channel, 0);
        updateOutput(channel);
    }
}

void SimCard::refreshLiveView()
{
    for (int channel = 0; channel < m_channels; ++channel)
        updateOutput(channel);
}

void SimCard::updateOutput(int channel)
{
    // Read once, so the range shown and the output computed from it agree even if another process
    // changes the block in between.
    const uint8_t range = rangeRegister(channel);
    // A register that selects no range is shown as NaN.
    m_live.setOutput(channel, range, outputAt(channel, range, outputWord(channel)).value_or(std::nan("")));
}

} // namespace veldrv
