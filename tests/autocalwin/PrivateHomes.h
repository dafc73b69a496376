// The card history and the program's settings file in a folder of the test program.
#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

class PrivateHomes : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
};
