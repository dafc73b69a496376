// A private PostgreSQL server for the tests: a cluster in a temporary folder, listening on a
// free loopback port with its sockets in that folder, started on first use and stopped when
// the test program ends. It takes TLS (ssl=on) with a certificate for 127.0.0.1 signed by an
// authority of its own, both made by openssl when it starts. As root, the server runs as an unprivileged user (postgres when the
// server package made it, else nobody), since PostgreSQL refuses to run as root.
#pragma once

#include "Location.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <utility>

class PostgresCluster {
public:
    // The cluster of this test program, started on the first call; nothing, with why set,
    // when the server's programs are not installed, and with why empty when it did not start.
    static PostgresCluster *shared(std::string &why);
    static void stopShared();

    // A new empty database in the cluster, as the store reaches it.
    records::Location createDatabase();
    // Runs sql in database with psql; its unaligned output, each row a line.
    std::string psql(const std::string &database, const std::string &sql);
    // The same as user, which may be refused: psql's exit status and its output with its errors.
    std::pair<int, std::string> psqlAs(const std::string &user, const std::string &database, const std::string &sql);
    int port() const { return m_port; }
    // The certificate of the authority that signed the server's.
    std::string authority() const;

    ~PostgresCluster();

private:
    explicit PostgresCluster(const QString &bin);
    void start();
    bool makeCertificates();
    void watchForTheEnd();

    QString m_bin;
    QTemporaryDir m_dir;
    QStringList m_asServer; // the command prefix that runs a program as the server's user
    int m_port = 0;
    int m_databases = 0;
    bool m_running = false;
};

// Runs program with arguments; its output, or nothing (and the test fails) when it does not exit 0.
std::optional<std::string> runTool(const QString &program, const QStringList &arguments);
