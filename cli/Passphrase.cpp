/*
 * Reads one line as a passphrase, either from a descriptor the caller supplies or from the
 * controlling terminal with echo turned off. Both ways share one line reader. A failed read
 * becomes a Failure for a supplied descriptor and an empty optional for the terminal.
 */
#include "Passphrase.h"

#include "Arguments.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace cli {
namespace {

// Far beyond any passphrase a person types.
constexpr size_t PassphraseLimit = 4096;

std::optional<std::string> readLine(int fd)
{
    std::string line;
    char c = 0;
    for (;;) {
        // One byte at a time, so that nothing after the line break is taken from the descriptor.
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0)
            return std::nullopt;
        // End of input closes the line just as a line break does, so the result can be empty.
        if (got == 0 || c == '\n' || line.size() == PassphraseLimit)
            return line;
        line += c;
    }
}

} // namespace

std::string readPassphraseFrom(int fd)
{
    const auto line = readLine(fd);
    if (!line)
        throw Failure("cannot read the passphrase from file descriptor " + std::to_string(fd));
    return *line;
}

std::optional<std::string> askPassphrase(const std::string &prompt)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    termios saved{};
    const bool echoOff = ::tcgetattr(tty, &saved) == 0;
    if (echoOff) {
        termios quiet = saved;
        // TCSAFLUSH also discards what was typed before the prompt.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    [[maybe_unused]] const ssize_t shown = ::write(tty, prompt.data(), prompt.size());
    auto answer = readLine(tty);
    if (echoOff)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    // The user's own Enter was not echoed, so the cursor is moved on here.
    [[maybe_unused]] const ssize_t ended = ::write(tty, "\n", 1);
    ::close(tty);
    return answer;
}

} // namespace cli
