// Opening the cards' files in the state folder so that nothing planted there (a link, a
// special file, a file of another user or with other names) is ever written through, and a
// damaged file is kept for a look instead of being wiped.
#pragma once

#include "StateDirectory.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <sys/stat.h>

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

enum class StateRead { Read, Missing, Failed };

// Reads the file name in folder into contents, whole, when it is a file openStateFile would use
// and accept takes what it holds; identity receives what the name held. Missing when there is
// no such file; anything else found under the name is renamed aside as openStateFile does
// (one line on standard error) and counts as missing too. Failed, with error set to one line,
// when the file cannot be looked at or read.
StateRead readStateFile(const StateFolder &folder, const std::string &name, std::span<uint8_t> contents,
                        const std::function<bool(std::span<const uint8_t>)> &accept, struct stat &identity,
                        std::string &error);

// Puts contents under name in one step, on disk when this returns: a reader sees the old file or
// the new one, never a part. Whatever was under the name (a link included) is replaced, never
// written through. False with error set to one line when it cannot be done; the old file stays.
bool replaceStateFile(const StateFolder &folder, const std::string &name, std::span<const uint8_t> contents,
                      std::string &error);

// Removes name from folder; true when it is gone or was never there.
bool removeStateFile(const StateFolder &folder, const std::string &name, std::string &error);

} // namespace veldrv
