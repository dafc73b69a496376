// The simulated meter's SCPI command processor: one line of input in, the response out. It
// keeps the meter's settings, its status registers and its error queue and knows nothing of
// sockets, so every command can be tried without a connection.
#pragma once

#include "ScpiParameters.h"
#include "SimulatedDmm.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldrv::dmm {

// The answer to one line of input.
struct ScpiReply {
    bool hasResponse = false;          // a query was answered
    std::string response;              // the response message, without its line end
    std::chrono::milliseconds busy{0}; // how long the meter integrates before it answers
};

// Most entries the error queue holds; one more error replaces the last with -350.
inline constexpr size_t errorQueueSize = 20;
// The scanner's channels: 101 connects card channel 0.
inline constexpr int firstScannerChannel = 101;
inline constexpr int lastScannerChannel = 116;
// Power-line cycle of the simulated mains: 50 Hz.
inline constexpr std::chrono::milliseconds powerLineCycle{20};
// Most readings INIT may take, and so READ? send: TRIG:COUN times SAMP:COUN.
inline constexpr int readingMemory = 50000;
// Longest text DISP:TEXT shows.
inline constexpr size_t displayWidth = 40;

// The automatic trigger delay [s]: the simulated card's outputs settle at once.
inline constexpr double automaticTriggerDelay = 0;

enum class TriggerSource { Immediate, Bus, External };

// What the meter is set to; *RST sets it back to this.
struct MeterSettings {
    Function function = Function::DcVoltage;
    std::optional<double> range[2];         // fixed range of each function [V or A]; nothing for auto
    double nplc[2] = {10, 10};              // integration time of each function [power-line cycles]
    bool autoZero = true;                   // ZERO:AUTO; the simulated input has no offset drift to null
    bool highImpedance = false;             // VOLT:DC:IMP:AUTO: over 10 GOhm instead of 10 MOhm on the
                                            // small ranges; the card's outputs do not notice
    TriggerSource triggerSource = TriggerSource::Immediate;
    int triggerCount = 1;                   // triggers one INIT takes
    int sampleCount = 1;                    // readings per trigger
    std::optional<double> triggerDelay;     // before each reading [s]; nothing for the automatic delay
    bool display = true;                    // the front panel shows readings
    std::string displayText;                // shown instead of readings when not empty
    std::optional<int> scannerChannel;      // closed scanner channel 101..116, if any
};

// Bits of the standard event status register (*ESR?), as IEEE 488.2 numbers them.
enum EventStatusBit : uint8_t {
    operationComplete = 0x01,    // *OPC was given
    queryError = 0x04,           // errors -400..-499
    deviceDependentError = 0x08, // errors -300..-399
    executionError = 0x10,       // errors -200..-299
    commandErrorBit = 0x20,      // errors -100..-199
    powerOn = 0x80,              // the meter was switched on
};
// Bits of the status byte (*STB?).
enum StatusByteBit : uint8_t {
    errorAvailable = 0x04,   // the error queue is not empty
    messageAvailable = 0x10, // a response is waiting to be read
    eventSummary = 0x20,     // an enabled bit of the event status register is set
    requestService = 0x40,   // an enabled bit of the status byte is set
};

// The measuring range a range parameter asks for: the smallest that holds the value (units V or
// A with their prefixes); nothing for AUTO or DEF, which leave the range to auto range.
std::optional<double> rangeParameter(Function function, std::string_view text);

class ScpiProcessor {
public:
    explicit ScpiProcessor(SimulatedDmm &dmm);

    // One program message: units separated by ';', responses of several queries joined by ';'.
    // A unit's header continues the path of the one before it unless it starts with ':' or is
    // a common command ('*'), as SCPI says. Trailing blanks and a carriage return are ignored.
    // A unit in error puts its number on the error queue and ends the message.
    ScpiReply process(std::string_view line);
    // Reports an error found outside a command, e.g. input longer than the meter takes.
    void pushError(int code);

private:
    friend struct ScpiCommands;

    void execute(std::string_view text, std::vector<std::string_view> &path, ScpiReply &reply);
    void configure(Function function, const std::vector<std::string> &parameters);
    void selectFunction(Function function);
    std::string configuration() const;
    double presentRange(Function function) const;
    void initiate(ScpiReply &reply);
    void trigger(ScpiReply &reply);
    std::string fetch() const;
    double takeReading(ScpiReply &reply);
    int measuredChannel() const;
    uint8_t statusByte(const ScpiReply &reply) const;
    void reset();

    SimulatedDmm &m_dmm;
    MeterSettings m_settings;
    double m_autoRange[2];                // range auto range chose last, per function [V or A]
    std::optional<int> m_probeChannel{0}; // card channel the bare probe touches, if any
    std::vector<double> m_readings;       // taken since the last INIT, sent by FETC? [V or A]
    int m_triggersAwaited = 0;            // bus triggers (*TRG) the initiated meter still waits for
    std::deque<int> m_errors;             // oldest first
    uint8_t m_eventStatus = powerOn;      // standard event status register (EventStatusBit)
    uint8_t m_eventEnable = 0;            // *ESE: event bits summarised in the status byte
    uint8_t m_serviceEnable = 0;          // *SRE: status byte bits that request service
};

} // namespace veldrv::dmm
