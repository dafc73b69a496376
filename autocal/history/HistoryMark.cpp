/*
 * Identifies a process so that a mark on disk can later tell whether its writer still runs.
 * thisProcess gathers the identity from /proc, markText writes it as lines of key and value,
 * parseMark reads them back, and isRunning compares the result with the system as it is now. A pid
 * alone would not do, since the system reuses pids; the start time and the boot id settle which
 * process is meant.
 */
#include "HistoryMark.h"

#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace autocal {
namespace {

// A file that cannot be opened gives an empty line, which the callers take as no answer.
std::string firstLineOf(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Field 22 of /proc/PID/stat; nothing when there is no such process.
std::optional<unsigned long long> startTicksOf(long pid)
{
    const std::string stat = firstLineOf("/proc/" + std::to_string(pid) + "/stat");
    // The name in parentheses may hold spaces and parentheses itself: count from the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // The first field after the parenthesis is number 3, so the loop skips 3 to 21 and the next
    // read takes 22.
    for (int i = 3; i < 22; ++i)
        fields >> field;
    unsigned long long ticks = 0;
    if (!(fields >> ticks))
        return std::nullopt;
    return ticks;
}

} // namespace

ProcessIdentity thisProcess()
{
    ProcessIdentity process;
    process.pid = ::getpid();
    process.startTicks = startTicksOf(process.pid).value_or(0);
    process.bootId = firstLineOf("/proc/sys/kernel/random/boot_id");
    process.program = firstLineOf("/proc/self/comm");
    return process;
}

bool isRunning(const ProcessIdentity &process)
{
    // Start ticks count from boot, so they can be compared only within the same boot.
    if (process.bootId.empty() || process.bootId != firstLineOf("/proc/sys/kernel/random/boot_id"))
        return false;
    // With no such process the left side is empty and equals no number, so the answer is false.
    return startTicksOf(process.pid) == process.startTicks;
}

std::string markText(const ProcessIdentity &process)
{
    return "pid " + std::to_string(process.pid) + "\nstart " + std::to_string(process.startTicks) + "\nboot " +
           process.bootId + "\nprogram " + process.program + "\n";
}

std::optional<ProcessIdentity> parseMark(const std::string &text)
{
    ProcessIdentity process;
    bool pid = false, start = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        // Splits at the first space only, so a program name with spaces stays whole.
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        try {
            // A pid of zero or below leaves the flag false and the mark is refused at the end.
            if (key == "pid")
                pid = (process.pid = std::stol(value)) > 0;
            else if (key == "start")
                start = ((process.startTicks = std::stoull(value)), true);
            else if (key == "boot")
                process.bootId = value;
            else if (key == "program")
                process.program = value;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    // The program name is not required, as isRunning does not use it.
    if (!pid || !start || process.bootId.empty())
        return std::nullopt;
    return process;
}

} // namespace autocal
