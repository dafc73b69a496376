/*
 * Gives PostgreSQL roles their rights on the store's tables. grantAccess checks the request with
 * refusal and then has apply set the rights, all in one transaction. renewGrants reads from the
 * events table which roles already have access and runs apply for each again, since a PostgreSQL
 * grant on all tables covers only those that exist at that moment. Both levels may read; a station
 * may also insert into the tables that appendedByStations lists.
 */
#include "StoreRoles.h"

#include "AppendOnly.h"
#include "Connection.h"
#include "RegisterChain.h"

#include <QSqlQuery>

#include <utility>
#include <vector>

namespace records {
namespace {

// What a station appends to; the rest it only reads.
QStringList appendedByStations(Connection &connection)
{
    const QStringList tables = storeTables(connection);
    QStringList appended;
    for (const char *table : {"events", "register_chain"})
        appended << QString::fromLatin1(table);
    for (const RegisterTable &table : registerTables())
        if (table.stationsAppend)
            appended << QString::fromLatin1(table.name);
    // A GRANT that names a missing table fails as a whole, so tables this store does not have are
    // left out.
    appended.removeIf([&](const QString &table) { return !tables.contains(table); });
    return appended;
}

void apply(Connection &connection, const QString &role, StoreAccess access)
{
    QSqlQuery query = connection.run(QStringLiteral("SELECT current_schema()"));
    // Schema and role names cannot be bound as parameters in GRANT and REVOKE, so they are quoted
    // as identifiers and put into the text.
    const QString schema = quotedIdentifier(query.next() ? query.value(0).toString() : QStringLiteral("public"));
    const QString grantee = quotedIdentifier(role);
    // Rights are taken away first, so the result does not depend on what the role had: a station
    // made a reader loses INSERT, which a further GRANT SELECT alone would leave in place.
    QStringList statements{
        QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2"),
        QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA %1 FROM %2"),
        QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2"),
        QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2"),
    };
    // Drawing a new id from a sequence needs USAGE on it; a reader inserts nothing and goes
    // without.
    if (access == StoreAccess::Station)
        statements << QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA %1 TO %2");
    // One pass of arg(): a name that holds "%1" is not substituted again.
    for (const QString &statement : statements)
        connection.run(statement.arg(schema, grantee));
    if (access == StoreAccess::Station) {
        QStringList tables;
        for (const QString &table : appendedByStations(connection))
            tables << quotedIdentifier(table);
        connection.run(QStringLiteral("GRANT INSERT ON ") + tables.join(QStringLiteral(", ")) + QStringLiteral(" TO ") + grantee);
    }
}

// Why role cannot be given access by this connection; empty when it can.
std::string refusal(Connection &connection, const std::string &role)
{
    const QString name = QString::fromStdString(role);
    QSqlQuery query = connection.run(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname = ?"), {name});
    if (!query.next() || query.value(0).toInt() == 0)
        return "is on a server that has no role " + role + ": create it first (CREATE ROLE name LOGIN)";
    // The owner of the events table stands for the owner of the store.
    query = connection.run(QStringLiteral(
        "SELECT t.tableowner, current_user, r.rolsuper FROM pg_catalog.pg_tables t, pg_catalog.pg_roles r "
        "WHERE t.schemaname = current_schema() AND t.tablename = 'events' AND r.rolname = current_user"));
    if (!query.next())
        return "cannot tell who owns it";
    const std::string owner = query.value(0).toString().toStdString();
    // Refused also because apply starts with REVOKE ALL, which would strip the owner's own rights
    // on the tables.
    if (role == owner)
        return "belongs to " + role + ", which needs no grant";
    // A superuser may grant on tables of another owner, so only other users are turned away.
    if (query.value(1).toString().toStdString() != owner && !query.value(2).toBool())
        return "belongs to " + owner + ": grant with its connection, not " + query.value(1).toString().toStdString() + "'s";
    return {};
}

} // namespace

void grantAccess(Connection &connection, const std::string &role, StoreAccess access)
{
    if (!connection.isPostgresql())
        connection.fail("is an SQLite file: it has no roles; its file's permissions say who may read and write it");
    // The server cuts longer names short, which would name another role.
    if (role.empty() || role.size() > 63 || role.find('\0') != std::string::npos)
        connection.fail("cannot grant to '" + role + "': a role's name has 1 to 63 bytes");
    // PostgreSQL undoes GRANT and REVOKE on rollback, so a failure halfway leaves the role with
    // the rights it had.
    connection.beginWriting();
    try {
        if (const std::string why = refusal(connection, role); !why.empty())
            connection.fail(why);
        apply(connection, QString::fromStdString(role), access);
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

void renewGrants(Connection &connection)
{
    if (!connection.isPostgresql())
        return;
    // The events table tells the two levels apart, as apply gives INSERT on it to stations only: a
    // role with SELECT and INSERT comes out as Station, one with SELECT alone as Reader. The join
    // with pg_roles leaves out grants to PUBLIC, which is no role.
    QSqlQuery query = connection.run(QStringLiteral(
        "SELECT r.rolname, bool_or(a.privilege_type = 'INSERT') FROM pg_catalog.pg_class c "
        "CROSS JOIN LATERAL aclexplode(c.relacl) a JOIN pg_catalog.pg_roles r ON r.oid = a.grantee "
        "WHERE c.oid = to_regclass('events') AND a.grantee <> c.relowner GROUP BY r.rolname ORDER BY r.rolname"));
    // Read to the end first, because apply rewrites the very privileges this query lists.
    std::vector<std::pair<QString, StoreAccess>> granted;
    while (query.next())
        granted.emplace_back(query.value(0).toString(), query.value(1).toBool() ? StoreAccess::Station : StoreAccess::Reader);
    for (const auto &[role, access] : granted)
        apply(connection, role, access);
}

} // namespace records
