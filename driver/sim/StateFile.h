// Opening the cards' files in the state folder so that nothing planted there (a link, a
// special file, a file of another user or with other names) is ever written through, and a
// damaged file is kept for a look instead of being wiped.
#pragma once

#include "StateDirectory.h"

#include <cstdint>
#include <span>
#include <string>

namespace veldrv {

// A descriptor open for reading and writing on the file name in folder: a regular file of
// this user with no other name, exactly contents.size() bytes long, its blocks reserved on
// disk (so a store into a mapping of it never faults on a full disk).
// A missing file is made from contents and appears under its name only when complete. Anything
// else found under the name is renamed aside to "NAME.damaged-TIME" (one line on standard
// error says where) and a fresh file is made. Returns -1 with error set to one line naming the
// file and the cause when the file cannot be used.
int openStateFile(const StateFolder &folder, const std::string &name, std::span<const uint8_t> contents,
                  std::string &error);

} // namespace veldrv
