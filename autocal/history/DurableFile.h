// Files that must survive a crash or a power cut the moment the call returns: the history's
// backups are the only way back to a card's calibration, so they reach the disk before the
// card is touched.
#pragma once

#include <filesystem>
#include <string_view>

namespace autocal {

// Creates the one folder with mode 0700, synced into its parent; false when something of that
// name exists already. Throws std::runtime_error naming the folder on any other failure.
bool createPrivateFolder(const std::filesystem::path &folder);

// Creates folder with mode 0700 (and its missing parents, also 0700), syncing each new one
// into its parent. Throws std::runtime_error naming the folder.
void makePrivateFolders(const std::filesystem::path &folder);

// Writes data to path through a temporary file in the same folder, flushed to disk and then
// renamed over path, so path holds either its old contents or all of data. Throws
// std::runtime_error naming path.
void writeFileDurably(const std::filesystem::path &path, std::string_view data);

// Removes path, the removal synced into its folder; a path already gone is as good. Throws
// std::runtime_error naming path.
void removeFileDurably(const std::filesystem::path &path);

} // namespace autocal
