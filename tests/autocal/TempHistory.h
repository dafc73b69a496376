// A calibration history of its own for each test: XDG_DATA_HOME points into a fresh folder
// that goes away with the fixture.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>

class TempHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        setenv("XDG_DATA_HOME", dir_.path().toStdString().c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    std::filesystem::path dataHome() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
};
