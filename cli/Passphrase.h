// The passphrase of an encrypted signing key: asked on the terminal without echo, or read from
// a file descriptor that a script hands over.
#pragma once

#include <optional>
#include <string>

namespace cli {

// The first line read from descriptor fd, without its line break; throws Failure when it
// cannot be read.
std::string readPassphraseFrom(int fd);
// Asks prompt on the controlling terminal and reads the answer without showing it; nothing
// when the program has no terminal.
std::optional<std::string> askPassphrase(const std::string &prompt);

} // namespace cli
