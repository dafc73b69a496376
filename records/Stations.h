// The store's tables about stations, each row appended, never changed: the history folders
// each station imported, kept under its identity (Station.h) rather than its name, and each
// rename of a station.
#pragma once

#include "Store.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace records {

class Connection;

// The folders this station noted as imported (all of them, or the one named), with their
// events.
std::map<std::string, NotedFolder> stationFolders(Connection &connection, const std::optional<std::string> &folder);

// Makes the folders noted under this station's name before the store kept identities
// (imported_folders) this station's own, once, in a transaction of its own: from then on no
// new name loses them. Writes nothing when there are none to take.
void adoptNamedFolders(Connection &connection);

// Notes folder as imported by this station, as event of card cardId; inside the caller's
// writing transaction.
void noteStationFolder(Connection &connection, const std::string &folder, qlonglong cardId, long event,
                       const std::string &timeUtc);

struct StationRename {
    std::string from;
    std::vector<std::string> tagsCarried; // the asset tags now on the renamed station's cards
};

// Renames this station to name from now on: appends the rename, carries each asset tag on a
// card of the old name over to the same card under the new one (the asset keeps its history),
// and keeps the name in calib.conf for this user's programs, all or nothing. Throws
// std::invalid_argument for a name that cannot name a station or is this station's already,
// StoreError when the store refuses, std::runtime_error when calib.conf cannot be written.
StationRename renameStation(Store &store, const std::string &name);

} // namespace records
