// The veldrv-sim commands: list, meter, dump, reset and detune the simulated cards, and dmm, a
// simulated multimeter measuring them; with VELDRV_BACKEND naming another backend, list and
// dump its cards.
#pragma once

#include <csignal>
#include <iosfwd>
#include <string>
#include <vector>

namespace veldrv {

// Exit codes of veldrv-sim.
enum SimToolExit : int { exitDone = 0, exitUnknownCard = 1, exitUsage = 2 };

// Runs one command line (without the program name). meter --watch redraws in place when out
// is a terminal and runs until stopWatching becomes non-zero, checking it ten times a second.
int runVeldrvSim(const std::vector<std::string> &args, std::ostream &out, std::ostream &err, bool outIsTerminal,
                 const volatile std::sig_atomic_t &stopWatching);

} // namespace veldrv
