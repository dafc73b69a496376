// The programs' settings file, ~/.config/Kordel/calib.conf (QSettings' user scope), which
// calib-cli and the calibration window share: the laboratory, the records store's location
// (with its password, when one is written there), the last operator, window places. It is
// kept to its user: the programs make it mode 0600, and its folder 0700 when they make it.
#pragma once

#include <QSettings>

#include <filesystem>
#include <string>

namespace autocal {

// The settings file as it is, for reading.
QSettings programSettings();

// The settings file for writing: made mode 0600 before anything is written to it (an existing
// one of this user's is narrowed to 0600), its missing folders made 0700. QSettings writes
// through a new file that takes the old one's mode, so what it writes stays private.
QSettings privateSettings();

// Why file may not hold a password, judged as libpq judges its password file: "is open to
// other users (mode 0644); run chmod 600 FILE" for any access of group or others, "is not a
// plain file"; empty when it may (or when there is no such file).
std::string passwordFileProblem(const std::filesystem::path &file);

} // namespace autocal
