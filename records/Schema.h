// The store's schema and its migrations. Each migration runs in one transaction with the
// version it reaches, so a store is always at one version; schema_version only grows.
#pragma once

namespace records {

class Connection;

// Brings the store up to SchemaVersion. Throws NewerSchemaError, having written nothing,
// when the store's version is newer.
void migrate(Connection &connection);

} // namespace records
