// The commands the simulated meter knows: each header pattern with what it does.
#pragma once

#include "ScpiProcessor.h"

#include <functional>

namespace veldrv::dmm {

struct ScpiCommands {
    using Handler = std::function<void(ScpiProcessor &, const std::vector<std::string> &, ScpiReply &)>;
    struct Command {
        std::string_view pattern; // e.g. "[SENSe:]VOLTage[:DC]:NPLCycles"
        bool query;               // the form with '?'
        Handler handler;
        std::vector<PatternNode> nodes{};
    };

    static const std::vector<Command> &table();
};

} // namespace veldrv::dmm
