// Who may do what with a lab's PostgreSQL store. Its owner creates and migrates the tables; a
// station's role reads every table, appends rows and takes the next values of the sequences; a
// reader's role only reads. No role changes or removes a row (AppendOnly.h).
#pragma once

#include <string>

namespace records {

class Connection;

enum class StoreAccess { Station, Reader };

// Gives role access to the store and nothing more: whatever else it had on the store's tables
// and sequences is revoked. Throws StoreError, having changed nothing, for an SQLite store, a
// role the server does not have, the owner's own role, or a connection that is neither the
// owner's nor a superuser's.
void grantAccess(Connection &connection, const std::string &role, StoreAccess access);

// After a migration, inside its transaction: each role given access before gets the same on
// every table, the new ones included.
void renewGrants(Connection &connection);

} // namespace records
