// Where the simulated cards keep their state between runs.
#pragma once

#include <string>

namespace veldrv {

// VELDRV_SIM_DIR when set and not empty; otherwise $XDG_STATE_HOME/veldrv-sim (when that is
// an absolute path), else ~/.local/state/veldrv-sim.
std::string simStateDirectory();

// Creates the directory and any missing parents with mode 0700; existing ones are left as
// they are. On failure returns false and sets error to a line naming the path and the cause.
bool makeStateDirectory(const std::string &path, std::string &error);

} // namespace veldrv
