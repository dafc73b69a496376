// Why a run stopped before its end, as its record and the programs say it.
#pragma once

#include <string>

namespace autocal {

inline constexpr char CancelledByUser[] = "cancelled by the user";
inline constexpr char DisplayLost[] = "stopped: the connection to the display was lost";

// A run stopped by a signal: "stopped: the terminal was closed" for SIGHUP.
std::string stopReason(int signal);

} // namespace autocal
