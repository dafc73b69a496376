// The store's schema and its migrations. Each migration runs in one transaction with the
// version it reaches, so a store is always at one version; schema_version only grows.
#pragma once

#include <string>

namespace records {

class Connection;

// Brings the store up to SchemaVersion; returns one line to tell the user when it did more than
// add tables (empty otherwise). Throws NewerSchemaError, having written nothing, when the
// store's version is newer.
std::string migrate(Connection &connection);

} // namespace records
