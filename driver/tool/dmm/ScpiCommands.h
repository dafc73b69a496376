// The commands the simulated meter knows: each header pattern with what it does. The table is
// put together from the subsystems' parts, each in a file of its own.
#pragma once

#include "ScpiProcessor.h"

#include <functional>

namespace veldrv::dmm {

struct ScpiCommands {
    using P = ScpiProcessor;
    using Params = const std::vector<std::string> &;
    using Handler = std::function<void(P &, Params, ScpiReply &)>;
    struct Command {
        std::string pattern; // e.g. "[SENSe:]VOLTage[:DC]:NPLCycles"
        bool query;          // the form with '?'
        Handler handler;
        std::vector<PatternNode> nodes{};
    };
    using List = std::vector<Command>;

    static const List &table();

private:
    static void addCommon(List &list);      // IEEE 488.2: *IDN?, *RST, the status registers
    static void addMeasurement(List &list); // CONFigure, MEASure?, READ?, INITiate, FETCh?
    static void addTrigger(List &list);     // TRIGger, SAMPle, *TRG, ABORt
    static void addSense(List &list);       // FUNCtion, RANGe, NPLCycles, ZERO, IMPedance
    static void addSystem(List &list);      // SYSTem, DISPlay, FORMat, ROUTe, SIMulate

    // A setting switched ON or OFF (1 or 0); the query answers 1 or 0. With once, ONCE is taken
    // too: the meter does the thing once and leaves the setting off.
    static void addSwitch(List &list, const std::string &pattern, bool MeterSettings::*setting, bool once = false);
    // A whole-number setting; the query answers it, or the limit MIN, MAX or DEF names.
    static void addCount(List &list, const std::string &pattern, int MeterSettings::*setting, const Limits &limits);
};

// Several queries in one message answer in one line, separated by ';'.
void respond(ScpiReply &reply, const std::string &response);
// For commands without parameters.
void none(const std::vector<std::string> &parameters);

} // namespace veldrv::dmm
