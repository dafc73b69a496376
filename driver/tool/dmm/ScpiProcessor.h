// The simulated meter's SCPI command processor: one line of input in, the response out. It
// keeps the meter's settings and its error queue and knows nothing of sockets, so every
// command can be tried without a connection.
#pragma once

#include "SimulatedDmm.h"

#include <chrono>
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

// Standard SCPI error numbers the meter reports.
enum ScpiErrorCode : int {
    noError = 0,
    commandError = -100,
    invalidCharacter = -101,
    syntaxError = -102,
    dataTypeError = -104,
    parameterNotAllowed = -108,
    missingParameter = -109,
    undefinedHeader = -113,
    numericDataError = -120,
    suffixNotAllowed = -138,
    settingsConflict = -221,
    dataOutOfRange = -222,
    illegalParameterValue = -224,
    dataStale = -230,
    queueOverflow = -350,
    inputBufferOverrun = -363,
};

// The standard text of an error number, e.g. "Undefined header".
std::string_view scpiErrorText(int code);

// Most entries the error queue holds; one more error replaces the last with -350.
inline constexpr size_t errorQueueSize = 20;
// Power-line cycle of the simulated mains: 50 Hz.
inline constexpr std::chrono::milliseconds powerLineCycle{20};

class ScpiProcessor {
public:
    explicit ScpiProcessor(SimulatedDmm &dmm);

    // One program message: units separated by ';', responses of several queries joined by ';'.
    // Trailing blanks and a carriage return are ignored. A unit in error puts its number on
    // the error queue and ends the message.
    ScpiReply process(std::string_view line);
    // Reports an error found outside a command, e.g. input longer than the meter takes.
    void pushError(int code);

private:
    friend struct ScpiCommands;

    struct Unit;
    void execute(std::string_view text, ScpiReply &reply);
    void configure(Function function, const std::vector<std::string> &parameters);
    double takeReading(ScpiReply &reply);
    int measuredChannel() const;
    void reset();

    SimulatedDmm &m_dmm;
    Function m_function = Function::DcVoltage;
    std::optional<double> m_range[2];     // fixed range of each function [V or A]; nothing for auto
    double m_nplc[2] = {10, 10};          // integration time of each function [power-line cycles]
    std::optional<int> m_scannerChannel;  // closed scanner channel 101..116, if any
    std::optional<int> m_probeChannel{0}; // card channel the bare probe touches, if any
    std::optional<double> m_lastReading;  // taken by INIT, sent by FETC?
    std::deque<int> m_errors;             // oldest first
};

} // namespace veldrv::dmm
