// The store's tests run against both databases: a fresh SQLite file, or a fresh database in
// the test program's PostgreSQL cluster. sql() changes the store behind the programs' back,
// with the database's own command-line tool; tamper() past its append-only triggers.
#pragma once

#include "PostgresCluster.h"
#include "SqliteTampering.h"
#include "Store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <ostream>
#include <string>

enum class Backend { Sqlite, Postgresql };

inline void PrintTo(Backend backend, std::ostream *out)
{
    *out << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

class StoreBackend : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        if (GetParam() == Backend::Postgresql) {
            std::string why;
            cluster_ = PostgresCluster::shared(why);
            if (!cluster_ && why.empty())
                FAIL() << "the test's PostgreSQL server did not start";
            if (!cluster_)
                GTEST_SKIP() << why;
        }
        location_ = newStore();
    }

    // Where another, new store goes.
    records::Location newStore()
    {
        if (cluster_)
            return cluster_->createDatabase();
        records::Location location;
        location.file = dir_.filePath(QStringLiteral("records-%1.sqlite").arg(++stores_)).toStdString();
        return location;
    }

    const records::Location &location() const { return location_; }
    std::string tempPath() const { return dir_.path().toStdString(); }

    // Runs statement with sqlite3 or psql; their output, rows on lines, columns between '|'.
    std::string sql(const std::string &statement) { return sql(location_, statement); }
    std::string sql(const records::Location &location, const std::string &statement)
    {
        if (cluster_)
            return cluster_->psql(location.database, statement);
        return runTool(QStringLiteral("sqlite3"), {QString::fromStdString(location.file.string()), QString::fromStdString(statement)})
            .value_or("");
    }

    // The statement run as the database's owner could behind the programs' back: past the
    // append-only triggers (dropped from the SQLite file; set aside by a PostgreSQL superuser).
    std::string tamper(const std::string &statement) { return tamper(location_, statement); }
    std::string tamper(const records::Location &location, const std::string &statement)
    {
        if (cluster_)
            return cluster_->psql(location.database, "SET session_replication_role = replica; " + statement);
        return changeSqliteStore(location.file.string(), statement);
    }

    PostgresCluster *cluster() const { return cluster_; }

private:
    QTemporaryDir dir_;
    PostgresCluster *cluster_ = nullptr;
    records::Location location_;
    int stores_ = 0;
};

inline std::string backendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgresql";
}

// Instantiates a suite of StoreBackend tests once per database; ctest runs the PostgreSQL ones
// in one go, so that they share one server.
#define INSTANTIATE_FOR_BOTH_STORES(suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Sqlite, suite, ::testing::Values(Backend::Sqlite), backendName);                         \
    INSTANTIATE_TEST_SUITE_P(Postgresql, suite, ::testing::Values(Backend::Postgresql), backendName)
