// Rows of the store are never changed or removed, whoever asks, the tables' owner included:
// triggers on every table refuse UPDATE and DELETE (and TRUNCATE on PostgreSQL). A migration
// that must change rows lifts them inside its own transaction and puts them back before it
// commits, so that no other program ever sees a table without them.
#pragma once

#include <QString>
#include <QStringList>

namespace records {

class Connection;

// Every table of the store's database.
QStringList storeTables(Connection &connection);

// Inside the caller's writing transaction.
void liftAppendOnly(Connection &connection);
void enforceAppendOnly(Connection &connection);

} // namespace records
