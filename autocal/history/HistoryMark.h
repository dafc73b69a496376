// The in-progress mark of a history event: which process writes the card, recorded so that
// the mark still tells the truth after that process is gone. A process id alone is not
// enough: ids are reused, and a reboot starts them again, so the mark also keeps the
// process's start time (in clock ticks since boot) and the boot's id.
#pragma once

#include <optional>
#include <string>

namespace autocal {

struct ProcessIdentity {
    long pid = 0;
    unsigned long long startTicks = 0; // the process's start, in clock ticks after boot
    std::string bootId;                // /proc/sys/kernel/random/boot_id
    std::string program;               // the program's name, for people
};

ProcessIdentity thisProcess();
// Whether that very process is still running: same boot, same id, same start.
bool isRunning(const ProcessIdentity &process);

// The mark's text, and the identity back from it; nothing when the text is not a mark.
std::string markText(const ProcessIdentity &process);
std::optional<ProcessIdentity> parseMark(const std::string &text);

} // namespace autocal
