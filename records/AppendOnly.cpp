/*
 * Puts the append-only triggers on the store's tables and takes them off again. Both directions
 * ask the database for its tables at each call and build trigger names through one helper, so
 * lifting drops the same names that enforcing creates. Creating a trigger that exists already is
 * an error, so tables that still have theirs must be lifted before they are enforced again.
 */
#include "AppendOnly.h"

#include "Connection.h"

#include <QSqlQuery>

#include <utility>

namespace records {
namespace {

// Quoted after joining, so that table and suffix become one identifier: events and no_update give
// events_no_update.
QString triggerName(const QString &table, const char *what)
{
    return quotedIdentifier(table + QLatin1Char('_') + QLatin1String(what));
}

// SQLite's triggers name one operation each.
constexpr std::pair<const char *, const char *> SqliteTriggers[]{{"no_update", "UPDATE"}, {"no_delete", "DELETE"}};

} // namespace

QStringList storeTables(Connection &connection)
{
    // SQLite keeps its own tables under the sqlite_ prefix and allows no triggers on them. On
    // PostgreSQL the current schema bounds the search.
    QSqlQuery query = connection.run(
        connection.isPostgresql()
            ? QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema() ORDER BY tablename")
            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList tables;
    while (query.next())
        tables << query.value(0).toString();
    return tables;
}

void liftAppendOnly(Connection &connection)
{
    // Not a notice on standard error for each trigger not there yet.
    if (connection.isPostgresql())
        connection.run(QStringLiteral("SET LOCAL client_min_messages = warning"));
    for (const QString &table : storeTables(connection)) {
        if (connection.isPostgresql()) {
            // PostgreSQL scopes a trigger's name to its table, hence the ON; SQLite's names are
            // shared by the whole schema, which is why the table is part of the name.
            connection.run(
                QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(triggerName(table, "append_only"), quotedIdentifier(table)));
        } else {
            for (const auto &[trigger, operation] : SqliteTriggers)
                connection.run(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(triggerName(table, trigger)));
        }
    }
}

void enforceAppendOnly(Connection &connection)
{
    // Lifting leaves this shared function in place, so it is replaced here and not just created.
    if (connection.isPostgresql())
        connection.run(QStringLiteral(
            "CREATE OR REPLACE FUNCTION records_append_only() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "RAISE EXCEPTION 'rows of the records store are never changed or removed: % on % refused', TG_OP, TG_TABLE_NAME; "
            "END $$"));
    for (const QString &table : storeTables(connection)) {
        if (connection.isPostgresql()) {
            // TRUNCATE can only be caught for a statement, not for a row. It also means that an
            // UPDATE matching no rows is refused.
            connection.run(QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OR DELETE OR TRUNCATE ON %2 "
                                          "FOR EACH STATEMENT EXECUTE FUNCTION records_append_only()")
                               .arg(triggerName(table, "append_only"), quotedIdentifier(table)));
            continue;
        }
        // The table appears twice: as an identifier and, as %4, inside a string literal, where a
        // quote in its name must be doubled.
        for (const auto &[trigger, operation] : SqliteTriggers)
            connection.run(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, "
                                          "'rows of the records store are never changed or removed: %2 on %4 refused'); END")
                               .arg(triggerName(table, trigger), QLatin1String(operation), quotedIdentifier(table),
                                    QString(table).replace(QLatin1Char('\''), QLatin1String("''"))));
    }
}

} // namespace records
