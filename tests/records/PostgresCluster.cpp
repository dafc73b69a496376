#include "PostgresCluster.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::unique_ptr<PostgresCluster> sharedCluster;

// The newest server installed: /usr/lib/postgresql/VERSION/bin.
QString serverBinaries()
{
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    const QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    int best = -1;
    QString found;
    for (const QString &version : versions) {
        const QString bin = lib.filePath(version + QStringLiteral("/bin"));
        if (version.toInt() > best && QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl"))) {
            best = version.toInt();
            found = bin;
        }
    }
    return found;
}

// A port nothing listens on now: the kernel's pick for a socket bound to port 0.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

} // namespace

std::optional<std::string> runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return std::nullopt;
    }
    process.closeWriteChannel();
    process.waitForFinished(120000);
    const std::string output = process.readAll().toStdString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString() << " failed:\n" << output;
        return std::nullopt;
    }
    return output;
}

PostgresCluster *PostgresCluster::shared(std::string &why)
{
    if (!sharedCluster) {
        const QString bin = serverBinaries();
        if (bin.isEmpty()) {
            why = "the PostgreSQL server (initdb, pg_ctl) is not installed: Debian package postgresql";
            return nullptr;
        }
        sharedCluster.reset(new PostgresCluster(bin));
        sharedCluster->start();
    }
    if (!sharedCluster->m_running) {
        why.clear();
        return nullptr;
    }
    return sharedCluster.get();
}

void PostgresCluster::stopShared()
{
    sharedCluster.reset();
}

PostgresCluster::PostgresCluster(const QString &bin) : m_bin(bin), m_dir(QStringLiteral("/tmp/records-pg-XXXXXX")) {}

void PostgresCluster::start()
{
    if (!m_dir.isValid()) {
        ADD_FAILURE() << "cannot create the cluster's folder";
        return;
    }
    if (::geteuid() == 0) {
        const passwd *user = ::getpwnam("postgres");
        if (!user)
            user = ::getpwnam("nobody");
        if (!user || ::chown(m_dir.path().toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0) {
            ADD_FAILURE() << "cannot give the cluster's folder to the server's user";
            return;
        }
        m_asServer = {QStringLiteral("-u"), QString::fromLocal8Bit(user->pw_name), QStringLiteral("--")};
    }
    const auto asServer = [&](const QString &program, const QStringList &arguments) {
        if (m_asServer.isEmpty())
            return runTool(m_bin + QLatin1Char('/') + program, arguments);
        return runTool(QStringLiteral("runuser"), m_asServer + QStringList{m_bin + QLatin1Char('/') + program} + arguments);
    };
    const QString data = m_dir.filePath(QStringLiteral("data"));
    if (!asServer(QStringLiteral("initdb"), {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("kordel"),
                                            QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                            QStringLiteral("--no-locale"), QStringLiteral("--no-sync")}))
        return;
    if (!makeCertificates())
        return;
    m_port = freeLoopbackPort();
    const QString options =
        QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off -c ssl=on -c ssl_cert_file=%2/server.crt "
                       "-c ssl_key_file=%2/server.key")
            .arg(m_port)
            .arg(m_dir.path());
    m_running = asServer(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")),
                                            QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                                            options, QStringLiteral("start")})
                    .has_value();
    if (m_running)
        watchForTheEnd();
}

// The test authority and the server's certificate, for 127.0.0.1, made as the server's user
// (the server takes only a key that no one else may read).
bool PostgresCluster::makeCertificates()
{
    const QString script = QStringLiteral(
        "set -e; umask 077; cd \"$1\"; "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.crt -days 2 "
        "-subj '/CN=Records test authority' 2>/dev/null; "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
        "-subj '/CN=127.0.0.1' 2>/dev/null; "
        "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > server.ext; "
        "openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt -days 2 "
        "-extfile server.ext 2>/dev/null; chmod 644 ca.crt");
    const QStringList command{QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), m_dir.path()};
    if (m_asServer.isEmpty())
        return runTool(command.front(), command.mid(1)).has_value();
    return runTool(QStringLiteral("runuser"), m_asServer + command).has_value();
}

std::string PostgresCluster::authority() const
{
    return m_dir.filePath(QStringLiteral("ca.crt")).toStdString();
}

// Should the test program die without its destructors, the server must not outlive it: a
// watcher stops it and removes its folder once the program is gone.
void PostgresCluster::watchForTheEnd()
{
    const QString script = QStringLiteral(
        "while kill -0 \"$1\" 2>/dev/null; do sleep 1; done; shift; "
        "dir=\"$1\"; shift; \"$@\" -D \"$dir/data\" -m immediate stop >/dev/null 2>&1; rm -rf \"$dir\"");
    QStringList stop = m_asServer.isEmpty() ? QStringList() : QStringList{QStringLiteral("runuser")} + m_asServer;
    stop << m_bin + QStringLiteral("/pg_ctl");
    QProcess watcher;
    watcher.setProgram(QStringLiteral("sh"));
    watcher.setArguments(QStringList{QStringLiteral("-c"), script, QStringLiteral("watcher"),
                                     QString::number(QCoreApplication::applicationPid()), m_dir.path()} +
                         stop);
    watcher.setStandardOutputFile(QProcess::nullDevice());
    watcher.setStandardErrorFile(QProcess::nullDevice());
    watcher.startDetached();
}

PostgresCluster::~PostgresCluster()
{
    if (!m_running)
        return;
    const QStringList stop{m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
                           QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")};
    if (m_asServer.isEmpty())
        runTool(stop.front(), stop.mid(1));
    else
        runTool(QStringLiteral("runuser"), m_asServer + stop);
}

records::Location PostgresCluster::createDatabase()
{
    const std::string name = "records_" + std::to_string(++m_databases);
    psql("postgres", "CREATE DATABASE " + name);
    records::Location location;
    location.kind = records::Location::Kind::Postgresql;
    location.host = "127.0.0.1";
    location.port = m_port;
    location.user = "kordel";
    location.database = name;
    return location;
}

namespace {

QStringList psqlArguments(int port, const std::string &user, const std::string &database, const std::string &sql)
{
    return {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
            QString::number(port), QStringLiteral("-U"), QString::fromStdString(user), QStringLiteral("-d"),
            QString::fromStdString(database), QStringLiteral("-c"), QString::fromStdString(sql)};
}

} // namespace

std::string PostgresCluster::psql(const std::string &database, const std::string &sql)
{
    return runTool(m_bin + QStringLiteral("/psql"), psqlArguments(m_port, "kordel", database, sql)).value_or("");
}

std::pair<int, std::string> PostgresCluster::psqlAs(const std::string &user, const std::string &database, const std::string &sql)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_bin + QStringLiteral("/psql"), psqlArguments(m_port, user, database, sql));
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll().toStdString()};
}
