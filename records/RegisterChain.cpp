/*
 * Adds rows to the register's tables, gives each one an entry in the hash chain register_chain,
 * and checks the tables against that chain. In a store that chains its register, an append inserts
 * the row, reads it back, hashes it with heldRow and links a new entry to the last one;
 * chainExistingRows does the same for rows already there, and the audit hashes the rows again and
 * compares. As all three share heldRow and entryHash, changing the bytes either one hashes makes
 * stored entries fail the audit. Appending reads the end of the chain before writing to it, so it
 * belongs in a writing transaction.
 */
#include "RegisterChain.h"

#include "Connection.h"
#include "Verdicts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

namespace records {
namespace {

// Writers of the register wait for each other on this key (the schema's migration has its own).
constexpr qlonglong RegisterLockKey = 4926104;

// A row of a register table as the database holds it.
struct HeldRow {
    // In the order of RegisterTable::key, as text; kept beside key so that findings can name the
    // row column by column.
    QStringList keyValues;
    std::string key; // keyValues as the chain's entries hold them
    std::string hash;
    std::optional<qlonglong> cardId; // the card it belongs to, when it has a card_id column
};

// An entry of register_chain.
struct Entry {
    // Runs from 1 without gaps; the 0 here is what appendEntry counts up from when the chain is
    // empty.
    long sequence = 0;
    // previous is empty for the first entry, and for that one only.
    std::string table, key, rowHash, previous, hash;
};

// A name that registerTables() lacks is a mistake in the calling code, hence logic_error. The
// reference stays valid after the call because the list is static.
const RegisterTable &tableNamed(const std::string &name)
{
    const auto &tables = registerTables();
    const auto found = std::find_if(tables.begin(), tables.end(), [&](const RegisterTable &table) { return name == table.name; });
    if (found == tables.end())
        throw std::logic_error("the register has no table " + name);
    return *found;
}

// Key columns come first. heldRow tells key values from the others by their index, and the order
// is part of the hashed bytes, so each select that feeds heldRow must use this list.
QStringList allColumns(const RegisterTable &table)
{
    QStringList columns;
    for (const char *column : table.key)
        columns << QString::fromLatin1(column);
    for (const char *column : table.columns)
        columns << QString::fromLatin1(column);
    return columns;
}

// NULL becomes nullopt, so that it stays distinct from an empty text. A byte array is taken as its
// raw bytes, since toString would decode it as UTF-8 and could alter it.
std::optional<std::string> valueText(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return bytes.toStdString();
}

// A JSON array keeps keys of several columns apart: card 3, event 2 gives ["3","2"], whereas plain
// joining would make 1 and 23 the same as 12 and 3. The compact form matters, as the audit looks
// entries up by this exact text.
std::string keyText(const QStringList &values)
{
    return QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact).toStdString();
}

// The row the query is on, which selected allColumns(table).
HeldRow heldRow(const RegisterTable &table, const QSqlQuery &query)
{
    HeldRow row;
    // This first line differs from the one in entryHash, so a row's content can never equal an
    // entry's; the table's name after it does the same for rows of two tables with like columns.
    std::string content = "kordel-register-row 1\n";
    addCanonicalField(content, "table", std::string(table.name));
    const QStringList columns = allColumns(table);
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant value = query.value(i);
        addCanonicalField(content, columns[i].toLatin1().constData(), valueText(value));
        // The first key.size() columns are the key: for verdicts these are indexes 0 and 1,
        // card_id and event.
        if (i < static_cast<int>(table.key.size()))
            row.keyValues << value.toString();
        // Not needed for the hash, which has the column already; it lets a finding say which card
        // the row concerns.
        if (columns[i] == QLatin1String("card_id") && !value.isNull())
            row.cardId = value.toLongLong();
    }
    row.key = keyText(row.keyValues);
    row.hash = sha256Text(content);
    return row;
}

// Covers each field but the hash itself. Because previous is among them, an entry's hash depends
// on the whole chain before it.
std::string entryHash(const Entry &entry)
{
    std::string content = "kordel-register-entry 1\n";
    addCanonicalField(content, "sequence", std::to_string(entry.sequence));
    addCanonicalField(content, "table", entry.table);
    addCanonicalField(content, "key", entry.key);
    addCanonicalField(content, "row", entry.rowHash);
    addCanonicalField(content, "previous", entry.previous.empty() ? std::nullopt : std::optional(entry.previous));
    return sha256Text(content);
}

// Two writers that read the same last entry would both take the next sequence and the same
// previous hash. The callers therefore call lockRegister first and run inside a writing
// transaction.
void appendEntry(Connection &connection, const std::string &table, const HeldRow &row)
{
    QSqlQuery last = connection.run(QStringLiteral("SELECT sequence, hash FROM register_chain ORDER BY sequence DESC LIMIT 1"));
    Entry entry;
    // After entry 7 the new one gets sequence 8 and 7's hash. In an empty chain sequence stays 0
    // and previous empty, so the first entry becomes 1.
    if (last.next()) {
        entry.sequence = last.value(0).toLongLong();
        entry.previous = last.value(1).toString().toStdString();
    }
    ++entry.sequence;
    entry.table = table;
    entry.key = row.key;
    entry.rowHash = row.hash;
    entry.hash = entryHash(entry);
    connection.run(QStringLiteral("INSERT INTO register_chain (sequence, table_name, row_key, row_hash, previous_hash, hash) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {qlonglong(entry.sequence), QString::fromStdString(entry.table), QString::fromStdString(entry.key),
                    QString::fromStdString(entry.rowHash), QString::fromStdString(entry.previous),
                    QString::fromStdString(entry.hash)});
}

// Sorting by key makes the order in which rows are chained, and in which findings are listed,
// repeatable.
QString selectRows(const RegisterTable &table)
{
    QStringList key;
    for (const char *column : table.key)
        key << QString::fromLatin1(column);
    return QStringLiteral("SELECT ") + allColumns(table).join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           QString::fromLatin1(table.name) + QStringLiteral(" ORDER BY ") + key.join(QStringLiteral(", "));
}

// Reads the table to its end before returning, so chainExistingRows has no select still running
// while it inserts entries.
std::vector<HeldRow> rowsOf(Connection &connection, const RegisterTable &table)
{
    std::vector<HeldRow> rows;
    QSqlQuery query = connection.run(selectRows(table));
    while (query.next())
        rows.push_back(heldRow(table, query));
    return rows;
}

// "verdicts row card_id 3, event 2"
std::string rowName(const RegisterTable &table, const QStringList &keyValues)
{
    std::string name = std::string(table.name) + " row ";
    // The values may come from a stored entry whose text was altered, so there can be fewer than
    // the table has key columns; each missing one shows as "?".
    for (size_t i = 0; i < table.key.size(); ++i)
        name += (i ? ", " : "") + std::string(table.key[i]) + " " +
                (static_cast<qsizetype>(i) < keyValues.size() ? keyValues[static_cast<qsizetype>(i)].toStdString() : "?");
    return name;
}

// The reverse of keyText. Text that is not a JSON array gives an empty list, and an element that
// is not a string gives an empty value, so a damaged key still leads to a finding instead of an
// exception.
QStringList keyValuesOf(const std::string &key)
{
    QStringList values;
    for (const QJsonValue &value : QJsonDocument::fromJson(QByteArray::fromStdString(key)).array())
        values << value.toString();
    return values;
}

// Made for a single run: the constructor loads the cards, run does the checks one after another,
// find collects what they turn up, and run finally moves the findings out of the object.
class RegisterAudit {
public:
    explicit RegisterAudit(Connection &connection) : m_connection(connection)
    {
        // The cards as the database holds them now. A card_id without a row here still gives a
        // finding, only with no card set.
        QSqlQuery query = connection.run(QStringLiteral("SELECT card_id, station, device_id, io_base FROM cards"));
        while (query.next())
            m_cards[query.value(0).toLongLong()] = {query.value(1).toString().toStdString(),
                                                    static_cast<uint32_t>(query.value(2).toLongLong()),
                                                    static_cast<uint16_t>(query.value(3).toLongLong())};
    }

    // Matches rows and entries by table and key. Each row strikes its entry out of held; a row
    // without an entry was inserted, and an entry left over at the end stands for a removed row.
    std::vector<Finding> run()
    {
        const std::vector<Entry> entries = readEntries();
        checkEntries(entries);
        // The pointers lead into entries, so that vector must stay unchanged until the last loop
        // is done.
        std::map<std::pair<std::string, std::string>, const Entry *> held;
        for (const Entry &entry : entries) {
            auto &slot = held[{entry.table, entry.key}];
            // A row is chained once, when it is added, so a second entry for the same table and
            // key is a finding. The row itself is compared with the first entry only.
            if (slot)
                find(entry.sequence, std::nullopt,
                     "register entry " + std::to_string(entry.sequence) + " repeats the row of entry " +
                         std::to_string(slot->sequence) + ": it was inserted");
            else
                slot = &entry;
        }
        for (const RegisterTable &table : registerTables()) {
            if (!m_connection.hasTable(QString::fromLatin1(table.name)))
                continue; // its entries are named below, as removed rows
            for (const HeldRow &row : rowsOf(m_connection, table)) {
                const auto found = held.find({table.name, row.key});
                if (found == held.end()) {
                    // Sequence 0, as there is no entry to point to.
                    find(0, row.cardId, rowName(table, row.keyValues) + " was inserted: no register entry holds it");
                    continue;
                }
                // Catches changes outside the key. A changed key column shows as two findings
                // instead: the row inserted under its new key, and removed under its old one.
                if (found->second->rowHash != row.hash)
                    find(found->second->sequence, row.cardId,
                         rowName(table, row.keyValues) + " was changed: its content does not match the hash register entry " +
                             std::to_string(found->second->sequence) + " holds");
                // Struck out even when the content differs, or a changed row would be reported as
                // removed too.
                held.erase(found);
            }
        }
        // In the map's order, by table name and then by key as text, so event 10 of a card comes
        // before its event 2.
        for (const auto &[row, entry] : held) {
            const auto known = std::find_if(registerTables().begin(), registerTables().end(),
                                            [&](const RegisterTable &table) { return row.first == table.name; });
            // An altered entry may name a table that is not in the list; its key is then shown
            // just as it is stored.
            const std::string name = known == registerTables().end()
                                         ? row.first + " row " + row.second
                                         : rowName(*known, keyValuesOf(row.second));
            find(entry->sequence, std::nullopt,
                 name + " was removed: register entry " + std::to_string(entry->sequence) + " holds it");
        }
        checkVerdicts();
        return std::move(m_findings);
    }

private:
    // The finding's table is "register" throughout; the actual table is named in what. A sequence
    // of 0 means that no single entry is concerned.
    void find(long sequence, std::optional<qlonglong> cardId, const std::string &what)
    {
        Finding finding;
        finding.table = "register";
        finding.sequence = sequence;
        finding.what = what;
        if (cardId) {
            if (const auto card = m_cards.find(*cardId); card != m_cards.end())
                finding.card = card->second;
        }
        m_findings.push_back(std::move(finding));
    }

    // The ORDER BY is essential, as checkEntries compares each entry with the one read just before
    // it.
    std::vector<Entry> readEntries()
    {
        std::vector<Entry> entries;
        QSqlQuery query = m_connection.run(QStringLiteral(
            "SELECT sequence, table_name, row_key, row_hash, previous_hash, hash FROM register_chain ORDER BY sequence"));
        while (query.next())
            entries.push_back({query.value(0).toLongLong(), query.value(1).toString().toStdString(),
                               query.value(2).toString().toStdString(), query.value(3).toString().toStdString(),
                               query.value(4).toString().toStdString(), query.value(5).toString().toStdString()});
        return entries;
    }

    // The entries among themselves, as auditChain checks a card's rows.
    void checkEntries(const std::vector<Entry> &entries)
    {
        const Entry *before = nullptr;
        for (const Entry &entry : entries) {
            const std::string name = "register entry " + std::to_string(entry.sequence);
            // Catches an entry altered with its hash left alone. If the hash was recomputed as
            // well, the entry passes here, but the next one's previous no longer matches it and is
            // reported below.
            if (entryHash(entry) != entry.hash)
                find(entry.sequence, std::nullopt, name + " was changed: its content does not match its hash");
            // With entry 4 before it, entry 8 gives expected 5 and "entries 5 to 7 were removed";
            // entry 6 gives "entry 5 was removed". The link is not compared across a gap, since
            // the gap already explains a mismatch.
            const long expected = before ? before->sequence + 1 : 1;
            if (entry.sequence > expected)
                find(entry.sequence, std::nullopt,
                     name + (before ? " follows entry " + std::to_string(before->sequence) : std::string(" is the first")) +
                         ": " +
                         (entry.sequence - 1 > expected ? "entries " + std::to_string(expected) + " to " +
                                                              std::to_string(entry.sequence - 1) + " were removed"
                                                        : "entry " + std::to_string(expected) + " was removed"));
            else if (entry.previous != (before ? before->hash : std::string()))
                find(entry.sequence, std::nullopt,
                     name + " is not chained to the entry before it: an entry was removed, inserted or replaced");
            // The next entry is measured against this one as stored, even if it was found wrong,
            // so one bad entry does not turn all later ones into findings.
            before = &entry;
        }
    }

    // Each verdict against the record it summarises and the event's begin row.
    void checkVerdicts()
    {
        // Columns 0 to 5 are the verdict's row, 6 and 7 the begin row, 8 the record. The joins are
        // LEFT so that a verdict whose event lacks either step still comes up and can be reported.
        QSqlQuery query = m_connection.run(QStringLiteral(
            "SELECT v.card_id, v.event, v.kind, v.time_utc, v.verdict, v.traceability, b.kind, b.time_utc, r.record_json "
            "FROM verdicts v LEFT JOIN events b ON b.card_id = v.card_id AND b.event = v.event AND b.step = 'begin' "
            "LEFT JOIN events r ON r.card_id = v.card_id AND r.event = v.event AND r.step = 'record' "
            "ORDER BY v.card_id, v.event"));
        while (query.next()) {
            const std::string name = "verdicts row card_id " + query.value(0).toString().toStdString() + ", event " +
                                     query.value(1).toString().toStdString();
            const qlonglong card = query.value(0).toLongLong();
            if (query.value(8).isNull()) {
                find(0, card, name + " summarises no record: its event has none");
                continue;
            }
            const RecordVerdict record = recordVerdict(query.value(8).toString().toStdString());
            std::string differences;
            // held is the column's index in the query. Differences are gathered into one text, so
            // a row with several gives a single finding.
            const auto compare = [&](const char *what, int held, const std::string &told, const char *teller) {
                const std::string value = query.value(held).toString().toStdString();
                if (value != told)
                    differences += std::string(differences.empty() ? "" : "; ") + what + " " + value + " where " + teller +
                                   " says " + told;
            };
            compare("verdict", 4, record.verdict, "the record");
            compare("traceability", 5, record.traceability, "the record");
            // Without a begin row, columns 6 and 7 are NULL and compare as empty text, so the
            // verdict's kind and time are reported as different.
            compare("kind", 2, query.value(6).toString().toStdString(), "the event's begin row");
            compare("time", 3, query.value(7).toString().toStdString(), "the event's begin row");
            if (!differences.empty())
                find(0, card, name + " is not what its record says: " + differences);
        }
    }

    // Borrowed: the connection must outlive the audit.
    Connection &m_connection;
    std::map<qlonglong, CardKey> m_cards;
    std::vector<Finding> m_findings;
};

} // namespace

// Column order here fixes the hashed bytes. Adding, dropping or moving a column of a table that
// already has entries changes the hashes of its rows, and the audit would then call them changed.
// The order of the tables is the order in which chainExistingRows chains them.
const std::vector<RegisterTable> &registerTables()
{
    static const std::vector<RegisterTable> tables{
        {"schema_version", {"version"}, {"applied_utc"}, false},
        {"cards", {"card_id"}, {"station", "device_id", "io_base", "model", "pci_slot", "asset_tag"}},
        {"card_tags", {"tag_id"}, {"card_id", "tag", "time_utc", "station"}},
        {"card_intervals", {"interval_id"}, {"card_id", "calibration_interval", "time_utc", "station"}},
        {"card_slots", {"slot_id"}, {"card_id", "pci_slot", "time_utc", "station"}},
        {"verdicts", {"card_id", "event"}, {"kind", "time_utc", "verdict", "traceability"}},
        {"imported_folders", {"station", "folder"}, {"card_id", "event"}},
        {"station_imports", {"machine", "login", "history", "folder"}, {"card_id", "event", "station", "time_utc"}},
        {"station_renames", {"rename_id"}, {"machine", "login", "history", "old_name", "new_name", "time_utc"}},
        {"signatories", {"signatory_id"}, {"login", "name", "certificate", "fingerprint", "action", "time_utc", "station"}, false},
        {"approvals", {"approval_id"},
         {"card_id", "event", "certificate_number", "decision", "login", "name", "fingerprint", "reason", "record_hash",
          "certificate", "time_utc", "station"}},
        {"lab_settings", {"setting_id"}, {"name", "value", "time_utc", "station"}, false},
    };
    return tables;
}

// A transaction-level lock, which PostgreSQL releases at commit or rollback, so there is no
// unlocking call. Taking it again in the same transaction does not block, so a caller may take it
// early and appendRegisterRow take it once more.
void lockRegister(Connection &connection)
{
    if (connection.isPostgresql())
        connection.run(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {RegisterLockKey});
}

// A failure after the insert must end in a rollback by the caller; otherwise the row would stand
// without its entry and the audit would call it inserted. Table and column names go into the SQL
// text itself, so they must be constants of the code; only the values are bound.
bool appendRegisterRow(Connection &connection, const char *table, const ColumnValues &values, bool unlessPresent)
{
    const RegisterTable &chained = tableNamed(table);
    if (connection.chainsRegister())
        lockRegister(connection);
    QStringList columns, marks, key;
    QVariantList bound;
    for (const auto &[column, value] : values) {
        columns << QString::fromLatin1(column);
        marks << QStringLiteral("?");
        bound << value;
    }
    for (const char *column : chained.key)
        key << QString::fromLatin1(column);
    // RETURNING yields the key even where the database generates it, as values then lacks it and
    // the row could not be found again for hashing.
    QSqlQuery inserted = connection.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4 RETURNING %5")
                                            .arg(QString::fromLatin1(table), columns.join(QStringLiteral(", ")),
                                                 marks.join(QStringLiteral(", ")),
                                                 unlessPresent ? QStringLiteral(" ON CONFLICT DO NOTHING") : QString(),
                                                 key.join(QStringLiteral(", "))),
                                        bound);
    // ON CONFLICT DO NOTHING returns no row for one it skipped, so nothing was added and no entry
    // may be written.
    if (!inserted.next())
        return false;
    QVariantList keyValues;
    for (int i = 0; i < key.size(); ++i)
        keyValues << inserted.value(i);
    // Ends the insert before further statements run; in SQLite a writing statement still in
    // progress can block the commit.
    inserted.finish();
    if (!connection.chainsRegister())
        return true;
    // The row is hashed as the database holds it, as audit reads it back.
    QStringList where;
    for (const QString &column : key)
        where << column + QStringLiteral(" = ?");
    QSqlQuery row = connection.run(QStringLiteral("SELECT ") + allColumns(chained).join(QStringLiteral(", ")) +
                                       QStringLiteral(" FROM ") + QString::fromLatin1(table) + QStringLiteral(" WHERE ") +
                                       where.join(QStringLiteral(" AND ")),
                                   keyValues);
    if (!row.next())
        connection.fail(std::string("lost the row just appended to ") + table);
    const HeldRow held = heldRow(chained, row);
    row.finish();
    appendEntry(connection, table, held);
    return true;
}

// Row and entry are committed together or, on any exception, rolled back together, and the
// exception goes on to the caller. Code already inside a transaction uses appendRegisterRow
// instead.
void appendOneRegisterRow(Connection &connection, const char *table, const ColumnValues &values)
{
    connection.beginWriting();
    try {
        appendRegisterRow(connection, table, values);
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

// Does not look for entries that exist already: a second call would chain each row again, and the
// audit would report every repeat. Like appendRegisterRow it leaves the transaction to its caller.
long chainExistingRows(Connection &connection)
{
    lockRegister(connection);
    long chained = 0;
    for (const RegisterTable &table : registerTables()) {
        if (!connection.hasTable(QString::fromLatin1(table.name)))
            continue;
        for (const HeldRow &row : rowsOf(connection, table)) {
            appendEntry(connection, table.name, row);
            ++chained;
        }
    }
    return chained;
}

std::vector<Finding> auditRegister(Connection &connection)
{
    return RegisterAudit(connection).run();
}

} // namespace records
