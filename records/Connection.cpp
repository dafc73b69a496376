#include "Connection.h"

#include "DurableFile.h"
#include "HistoryFiles.h"
#include "Store.h"

#include <QSqlDriver>
#include <QSqlError>

#include <algorithm>
#include <atomic>

#include <unistd.h>

namespace records {
namespace {

// Why the SQLite file at path is not opened: a link or another user's file would have this
// user's programs write wherever someone else chose. Empty when it is a plain file of the
// user's own, or missing (SQLite then creates it).
std::string whyUnsafeFile(const std::filesystem::path &path)
{
    const auto status = autocal::entryStatus(path);
    if (!status)
        return {};
    if (S_ISLNK(status->st_mode))
        return "is a link";
    if (!S_ISREG(status->st_mode))
        return "is not a plain file";
    if (status->st_uid != ::geteuid())
        return "belongs to user " + autocal::userName(status->st_uid);
    return {};
}

QString connectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("records-%1").arg(next++);
}

// Unique-key violations (PostgreSQL's SQLSTATE, SQLite's extended result codes), and a
// PostgreSQL deadlock between two writers, one of which the server rolled back.
bool isConflict(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("23505") || code == QLatin1String("40P01") || code == QLatin1String("2067") ||
           code == QLatin1String("1555");
}

bool isBusy(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}

// libpq's connection parameters, as Qt's driver passes them on: ';' between them (it becomes a
// space), each value quoted as libpq reads it. Location refuses a value with ';' in it.
QString connectOptions(const Location &location)
{
    QStringList options{QStringLiteral("connect_timeout=10")};
    for (const auto &[name, value] : location.tls) {
        QString quoted = QString::fromStdString(value);
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        options << QString::fromStdString(name) + QStringLiteral("='") + quoted + QLatin1Char('\'');
    }
    return options.join(QLatin1Char(';'));
}

// What the server's certificate failed against, when the URL asked to check it.
std::string certificateHint(const Location &location, const QString &error)
{
    if (!error.contains(QLatin1String("certificate verify failed")))
        return {};
    const auto root = std::find_if(location.tls.begin(), location.tls.end(),
                                   [](const auto &parameter) { return parameter.first == "sslrootcert"; });
    return root == location.tls.end() ? " (the server's certificate is not signed by an authority in "
                                        "~/.postgresql/root.crt; name the lab's with sslrootcert=FILE)"
                                      : " (the server's certificate is not signed by the authority in " + root->second + ")";
}

} // namespace

Connection::Connection(const Location &location, std::chrono::milliseconds busyTimeout)
    : m_location(location), m_busyTimeout(busyTimeout), m_name(connectionName())
{
    const bool postgresql = isPostgresql();
    const QString driver = postgresql ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver))
        fail(std::string("Qt's ") + (postgresql ? "PostgreSQL" : "SQLite") + " driver is not installed (Debian package " +
             (postgresql ? "libqt6sql6-psql" : "libqt6sql6-sqlite") + ")");
    if (!postgresql && location.file.has_parent_path() && !std::filesystem::exists(location.file.parent_path())) {
        try {
            autocal::makePrivateFolders(location.file.parent_path());
        } catch (const std::runtime_error &error) {
            fail(error.what());
        }
    }
    if (!postgresql)
        if (const std::string why = whyUnsafeFile(location.file); !why.empty())
            fail(why + "; it is not opened: an SQLite store must be a plain file of your own");
    m_database = QSqlDatabase::addDatabase(driver, m_name);
    if (postgresql) {
        m_database.setHostName(QString::fromStdString(location.host));
        m_database.setPort(location.port);
        m_database.setUserName(QString::fromStdString(location.user));
        m_database.setPassword(QString::fromStdString(location.password));
        m_database.setDatabaseName(QString::fromStdString(location.database));
        m_database.setConnectOptions(connectOptions(location));
    } else {
        m_database.setDatabaseName(QString::fromStdString(location.file.string()));
        m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout.count()));
    }
    try {
        if (!m_database.open())
            fail("cannot be opened: " + m_database.lastError().text().toStdString() +
                 certificateHint(location, m_database.lastError().text()));
        if (!postgresql)
            run(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (...) {
        close();
        throw;
    }
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery Connection::run(const QString &sql, std::initializer_list<QVariant> values)
{
    return run(sql, QVariantList(values));
}

QSqlQuery Connection::run(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    // PostgreSQL prepares only queries, not transaction control or schema changes, which
    // take no values anyway.
    if (values.size() == 0) {
        if (!query.exec(sql))
            failWith(query.lastError());
        return query;
    }
    if (!query.prepare(sql))
        failWith(query.lastError());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        failWith(query.lastError());
    return query;
}

void Connection::beginWriting()
{
    run(isPostgresql() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    m_writing = true;
}

void Connection::commit()
{
    // PostgreSQL ends the transaction whether COMMIT succeeds or not; SQLite keeps it after a
    // failed one, for the caller to roll back.
    if (isPostgresql())
        m_writing = false;
    run(QStringLiteral("COMMIT"));
    m_writing = false;
}

void Connection::rollback()
{
    if (!m_writing)
        return;
    m_writing = false;
    QSqlQuery query(m_database);
    query.exec(QStringLiteral("ROLLBACK"));
}

bool Connection::hasTable(const QString &name)
{
    const QString sql = isPostgresql()
                            ? QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                                             "AND tablename = ?")
                            : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    QSqlQuery query = run(sql, {name});
    return query.next() && query.value(0).toInt() > 0;
}

QString quotedIdentifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

void Connection::fail(const std::string &what) const
{
    // The drivers' texts run over several lines; a message is one.
    std::string line;
    for (const char c : what) {
        if (c == '\n' || c == '\t' || c == '\r') {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    throw StoreError("The records store " + displayText(m_location) + " " + line);
}

void Connection::failWith(const QSqlError &error)
{
    // After a failed statement PostgreSQL refuses everything but the rollback, even freeing the
    // prepared statements of the caller's queries as they go, which Qt then reports on standard
    // error: the transaction is rolled back now, before they go.
    if (isPostgresql())
        rollback();
    if (isConflict(error))
        throw RetryableError(error.text().toStdString());
    if (!isPostgresql() && isBusy(error))
        fail("is locked by another program; waited " + QString::number(m_busyTimeout.count() / 1000.0).toStdString() +
             " s for it. Try again when that program is done");
    fail("failed: " + error.text().toStdString());
}

} // namespace records
