// How the history touches the disk: nothing in it is reached through a link, nothing is
// opened that is not a plain file, and no folder is trusted that another user could change.
// A restore writes whatever block the history gives back, so whoever can change the history
// decides what ends up on the card.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace autocal {

// What the entry at path is, without following a link there; nothing when there is none.
std::optional<struct stat> entryStatus(const std::filesystem::path &path);

// Why a folder of the history must not be used ("is a link", "belongs to another user",
// "can be written by other users", "is not a folder"); empty when it is safe.
std::string whyUnsafeFolder(const struct stat &status);

// Checks a folder of the history that exists: throws std::runtime_error with one line naming
// it and what to do when it is unsafe.
void requireSafeFolder(const std::filesystem::path &folder);

// The whole of a plain file of the history, read without following a link and without
// waiting on a pipe or device. Throws std::runtime_error naming the file when it is missing,
// not a plain file, or larger than limit bytes.
std::string readHistoryFile(const std::filesystem::path &path, size_t limit);

// The user name of a user id, or the number when the system has no name for it.
std::string userName(uid_t uid);

} // namespace autocal
