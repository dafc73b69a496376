// A records store in an SQLite file changed as the file's owner could: its append-only
// triggers dropped first, then the statement run with sqlite3.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>

#include <string>

inline std::string sqlite3Output(const std::string &file, const std::string &statements)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {QString::fromStdString(file), QString::fromStdString(statements)});
    EXPECT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << statements << ": " << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput().toStdString();
}

inline std::string changeSqliteStore(const std::string &file, const std::string &statement)
{
    const std::string drops =
        sqlite3Output(file, "SELECT 'DROP TRIGGER \"' || name || '\";' FROM sqlite_master WHERE type = 'trigger'");
    return sqlite3Output(file, drops + statement);
}
