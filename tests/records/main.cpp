// The records tests need an application for Qt's database drivers, and stop the shared
// PostgreSQL server when they are done.
#include "PostgresCluster.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    PostgresCluster::stopShared();
    return result;
}
