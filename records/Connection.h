// One connection to the store through Qt SQL, with the few differences between SQLite and
// PostgreSQL kept here: how a writing transaction starts and which errors mean "try again".
// Every value reaches the database as a bound parameter.
#pragma once

#include "Location.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <chrono>
#include <initializer_list>
#include <string>

namespace records {

class Connection {
public:
    // Throws StoreError when the driver is missing or the database cannot be reached.
    Connection(const Location &location, std::chrono::milliseconds busyTimeout);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const Location &location() const { return m_location; }
    bool isPostgresql() const { return m_location.kind == Location::Kind::Postgresql; }

    // Runs sql with values bound to its '?' in order; throws StoreError (RetryableError when
    // another writer took the same key first).
    QSqlQuery run(const QString &sql, std::initializer_list<QVariant> values = {});
    QSqlQuery run(const QString &sql, const QVariantList &values);

    // A writing transaction: SQLite takes the file's write lock at once, so that readers of the
    // newest row are also its only writer; PostgreSQL serialises writers on one key by lock.
    // On PostgreSQL a statement that fails rolls the transaction back at once; rollback() after
    // that, or outside a transaction, does nothing.
    void beginWriting();
    void commit();
    void rollback();

    bool hasTable(const QString &name);
    // Whether the store's register is chained (RegisterChain.h): its schema says, once migrated.
    bool chainsRegister() const { return m_chainsRegister; }
    void setChainsRegister(bool chains) { m_chainsRegister = chains; }
    // "The records store LOCATION: what" as a StoreError.
    [[noreturn]] void fail(const std::string &what) const;

private:
    // Closes the connection and forgets its name.
    void close();
    [[noreturn]] void failWith(const QSqlError &error);

    Location m_location;
    std::chrono::milliseconds m_busyTimeout;
    QString m_name;
    QSqlDatabase m_database;
    bool m_writing = false; // inside beginWriting's transaction
    bool m_chainsRegister = false;
};

// A name as SQL takes it in place of an identifier: double-quoted, its double quotes doubled.
QString quotedIdentifier(const QString &name);

// Another writer appended the same row first: the transaction is rolled back and tried again.
class RetryableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace records
