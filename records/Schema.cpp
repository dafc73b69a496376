#include "Schema.h"

#include "AppendOnly.h"
#include "Connection.h"
#include "RegisterChain.h"
#include "Store.h"
#include "StoreRoles.h"
#include "Verdicts.h"

#include <QDateTime>
#include <QStringList>

#include <vector>

namespace records {
namespace {

// The version that chains the register: from it on, every row appended to it is chained.
constexpr int ChainedRegisterVersion = 5;

// Written once for both databases: {id} is the generated key, {int} a 64-bit integer,
// {bytes} binary data.
const std::vector<QStringList> &migrations()
{
    static const std::vector<QStringList> all{
        // 1: cards, their chains of rows, the history folders imported.
        {
            QStringLiteral("CREATE TABLE cards ("
                           " card_id {id},"
                           " station TEXT NOT NULL, device_id {int} NOT NULL, io_base {int} NOT NULL,"
                           " model TEXT NOT NULL, pci_slot TEXT NOT NULL, asset_tag TEXT UNIQUE,"
                           " UNIQUE (station, device_id, io_base))"),
            QStringLiteral("CREATE TABLE events ("
                           " card_id {int} NOT NULL REFERENCES cards (card_id),"
                           " sequence {int} NOT NULL, event {int} NOT NULL, step TEXT NOT NULL, kind TEXT,"
                           " time_utc TEXT NOT NULL, station TEXT NOT NULL, writer TEXT, record_json TEXT,"
                           " as_found {bytes}, as_left {bytes}, certificate {bytes},"
                           " previous_hash TEXT NOT NULL, hash TEXT NOT NULL,"
                           " PRIMARY KEY (card_id, sequence))"),
            // Two writers of one card that both chose the next event number: one of them retries.
            QStringLiteral("CREATE UNIQUE INDEX events_begin ON events (card_id, event) WHERE step = 'begin'"),
            QStringLiteral("CREATE TABLE imported_folders ("
                           " station TEXT NOT NULL, folder TEXT NOT NULL,"
                           " card_id {int} NOT NULL REFERENCES cards (card_id), event {int} NOT NULL,"
                           " PRIMARY KEY (station, folder))"),
        },
        // 2: asset tags and calibration intervals, each assignment a row of its own (the
        // newest wins); the verdict of every recorded event, so that due dates come from one
        // small table; the indexes that make the due list one pass over it.
        {
            QStringLiteral("CREATE TABLE card_tags ("
                           " tag_id {id}, card_id {int} NOT NULL REFERENCES cards (card_id), tag TEXT NOT NULL,"
                           " time_utc TEXT NOT NULL, station TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX card_tags_tag ON card_tags (tag, tag_id)"),
            QStringLiteral("CREATE INDEX card_tags_card ON card_tags (card_id, tag_id)"),
            QStringLiteral("CREATE TABLE card_intervals ("
                           " interval_id {id}, card_id {int} NOT NULL REFERENCES cards (card_id),"
                           " calibration_interval TEXT NOT NULL, time_utc TEXT NOT NULL, station TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX card_intervals_card ON card_intervals (card_id, interval_id)"),
            QStringLiteral("CREATE TABLE verdicts ("
                           " card_id {int} NOT NULL REFERENCES cards (card_id), event {int} NOT NULL,"
                           " kind TEXT NOT NULL, time_utc TEXT NOT NULL, verdict TEXT NOT NULL,"
                           " PRIMARY KEY (card_id, event))"),
            QStringLiteral("CREATE INDEX verdicts_pass ON verdicts (card_id, verdict, time_utc)"),
        },
        // 3: the PCI slot a card is found in when it differs from the one it was first seen in
        // (cards.pci_slot), each a row of its own: the newest wins.
        {
            QStringLiteral("CREATE TABLE card_slots ("
                           " slot_id {id}, card_id {int} NOT NULL REFERENCES cards (card_id), pci_slot TEXT NOT NULL,"
                           " time_utc TEXT NOT NULL, station TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX card_slots_card ON card_slots (card_id, slot_id)"),
        },
        // 4: beside each verdict, whether its run covered the whole card with a traceable
        // reference ("full traceable"): only such a pass renews the due date. The verdicts are
        // noted again from the records (the chain itself is not touched).
        {
            QStringLiteral("ALTER TABLE verdicts ADD COLUMN traceability TEXT NOT NULL DEFAULT 'not traceable'"),
            QStringLiteral("DELETE FROM verdicts"),
        },
        // 5: the register chained (RegisterChain.h): an entry for each row of its tables, those
        // there already included; and every table append-only (AppendOnly.h).
        {
            QStringLiteral("CREATE TABLE register_chain ("
                           " sequence {int} PRIMARY KEY, table_name TEXT NOT NULL, row_key TEXT NOT NULL,"
                           " row_hash TEXT NOT NULL, previous_hash TEXT NOT NULL, hash TEXT NOT NULL)"),
        },
        // 6: the lab's signatories, each addition and removal a row of its own (a login's newest
        // row says whether it signs, with which certificate); every approval or rejection of a
        // certificate, an approval with the signed PDF; the lab's policy on approving one's own
        // runs, each setting a row (the newest wins).
        {
            QStringLiteral("CREATE TABLE signatories ("
                           " signatory_id {id}, login TEXT NOT NULL, name TEXT NOT NULL, certificate TEXT,"
                           " fingerprint TEXT, action TEXT NOT NULL, time_utc TEXT NOT NULL, station TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX signatories_login ON signatories (login, signatory_id)"),
            QStringLiteral("CREATE TABLE approvals ("
                           " approval_id {id}, card_id {int} NOT NULL REFERENCES cards (card_id), event {int} NOT NULL,"
                           " certificate_number TEXT NOT NULL, decision TEXT NOT NULL, login TEXT NOT NULL,"
                           " name TEXT NOT NULL, fingerprint TEXT, reason TEXT, record_hash TEXT NOT NULL,"
                           " certificate {bytes}, time_utc TEXT NOT NULL, station TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX approvals_event ON approvals (card_id, event, approval_id)"),
            // Two signatories approving one certificate at once: the second is refused.
            QStringLiteral("CREATE UNIQUE INDEX approvals_once ON approvals (card_id, event) WHERE decision = 'approved'"),
            QStringLiteral("CREATE TABLE lab_settings ("
                           " setting_id {id}, name TEXT NOT NULL, value TEXT NOT NULL, time_utc TEXT NOT NULL,"
                           " station TEXT NOT NULL)"),
        },
        // 7: what a station imported, under its identity (machine, user, history) rather than its
        // name, so that a renamed station imports nothing twice; what imported_folders noted
        // under names before is taken over by each station on its next import. Each rename of
        // a station.
        {
            QStringLiteral("CREATE TABLE station_imports ("
                           " machine TEXT NOT NULL, login TEXT NOT NULL, history TEXT NOT NULL, folder TEXT NOT NULL,"
                           " card_id {int} NOT NULL REFERENCES cards (card_id), event {int} NOT NULL,"
                           " station TEXT NOT NULL, time_utc TEXT NOT NULL,"
                           " PRIMARY KEY (machine, login, history, folder))"),
            QStringLiteral("CREATE TABLE station_renames ("
                           " rename_id {id}, machine TEXT NOT NULL, login TEXT NOT NULL, history TEXT NOT NULL,"
                           " old_name TEXT NOT NULL, new_name TEXT NOT NULL, time_utc TEXT NOT NULL)"),
        },
    };
    return all;
}

QString dialect(QString sql, bool postgresql)
{
    sql.replace(QLatin1String("{id}"), postgresql ? QLatin1String("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                                                  : QLatin1String("INTEGER PRIMARY KEY"));
    sql.replace(QLatin1String("{int}"), postgresql ? QLatin1String("BIGINT") : QLatin1String("INTEGER"));
    sql.replace(QLatin1String("{bytes}"), postgresql ? QLatin1String("BYTEA") : QLatin1String("BLOB"));
    return sql;
}

int currentVersion(Connection &connection)
{
    if (!connection.hasTable(QStringLiteral("schema_version")))
        return 0;
    QSqlQuery query = connection.run(QStringLiteral("SELECT max(version) FROM schema_version"));
    return query.next() ? query.value(0).toInt() : 0;
}

// Brings the store from version up to SchemaVersion inside the caller's transaction, with the
// append-only triggers lifted meanwhile; says what it did to rows there already.
std::string upgrade(Connection &connection, int version)
{
    if (version == 0)
        connection.run(QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL, applied_utc TEXT NOT NULL)"));
    liftAppendOnly(connection);
    long chained = 0;
    for (int next = version + 1; next <= SchemaVersion; ++next) {
        for (const QString &statement : migrations()[static_cast<size_t>(next - 1)])
            connection.run(dialect(statement, connection.isPostgresql()));
        // Verdicts are noted from the records once their table has every column.
        if (next == 4)
            noteVerdictsOfRecords(connection);
        if (next == ChainedRegisterVersion) {
            chained = chainExistingRows(connection);
            connection.setChainsRegister(true);
        }
        appendRegisterRow(connection, "schema_version",
                          {{"version", next}, {"applied_utc", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
    }
    enforceAppendOnly(connection);
    renewGrants(connection);
    // Besides the schema's own versions, one row each.
    const long kept = chained - (ChainedRegisterVersion - 1);
    if (version == 0 || kept <= 0)
        return {};
    return "The records store " + displayText(connection.location()) + " now chains the " + std::to_string(kept) +
           " rows of its register kept before; audit checks them from now on.";
}

} // namespace

std::string migrate(Connection &connection)
{
    static_assert(SchemaVersion >= ChainedRegisterVersion);
    connection.beginWriting();
    try {
        // Two programs opening a new PostgreSQL store at once: one creates it, the other waits.
        if (connection.isPostgresql())
            connection.run(QStringLiteral("SELECT pg_advisory_xact_lock(4926103)"));
        const int version = currentVersion(connection);
        if (version > SchemaVersion)
            throw NewerSchemaError("The records store " + displayText(connection.location()) + " has schema version " +
                                   std::to_string(version) + "; this program knows versions up to " +
                                   std::to_string(SchemaVersion) + ". Use a newer program; nothing was changed");
        connection.setChainsRegister(version >= ChainedRegisterVersion);
        if (version == SchemaVersion) {
            connection.rollback();
            return {};
        }
        const std::string note = upgrade(connection, version);
        connection.commit();
        return note;
    } catch (const StoreError &error) {
        connection.rollback();
        // A station's role appends rows; only the owner makes tables and grants.
        const std::string what = error.what();
        if (connection.isPostgresql() &&
            (what.find("permission denied") != std::string::npos || what.find("must be owner") != std::string::npos))
            throw StoreError(what + ". The store's owner brings its schema up to date and gives a station's role its "
                                    "access with calib-cli store grant ROLE");
        throw;
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace records
