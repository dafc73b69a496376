// The card's registers reached directly, for programs that run the engine on the thread that
// owns the card (calib-cli, the tests).
#pragma once

#include "CardAccess.h"

namespace autocal {

class RegisterAccess : public CardAccess {
public:
    explicit RegisterAccess(const CalRegisters &registers)
        : m_registers(registers)
    {
    }

    CalImage readBlock() override { return m_registers.ReadBlock(); }
    void writeBlock(const CalImage &image) override { m_registers.WriteBlock(image); }
    int readRange(int channel) override { return m_registers.ReadRange(channel); }
    void writeRange(int channel, int range) override { m_registers.WriteRange(channel, range); }
    int readTrim(TCalMode mode, int range, int channel) override { return m_registers.ReadTrim(mode, range, channel); }
    void writeTrim(TCalMode mode, int range, int channel, int fieldValue) override
    {
        m_registers.WriteTrim(mode, range, channel, fieldValue);
    }
    void writeOutput(int channel, int word) override { m_registers.WriteOutput(channel, word); }

private:
    CalRegisters m_registers;
};

} // namespace autocal
