// Where the simulated cards keep their state between runs, and the checks that keep another
// user from steering what the library writes there.
#pragma once

#include <string>

namespace veldrv {

// VELDRV_SIM_DIR when set and not empty; otherwise $XDG_STATE_HOME/veldrv-sim (when that is
// an absolute path), else ~/.local/state/veldrv-sim.
std::string simStateDirectory();

// An opened state folder: every card file is opened relative to it, so the folder cannot be
// swapped for another once it has been checked.
class StateFolder {
public:
    // Creates the folder and any missing parents with mode 0700 (existing ones are left as they
    // are), opens it and checks that it belongs to this user and that nobody else can write it.
    // On failure the folder is not open and error holds one line naming the path and the cause.
    StateFolder(const std::string &path, std::string &error);
    ~StateFolder();
    StateFolder(const StateFolder &) = delete;
    StateFolder &operator=(const StateFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path; // as given
    int m_fd = -1;      // the folder opened for *at() calls, or -1
};

} // namespace veldrv
