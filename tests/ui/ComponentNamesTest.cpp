/*
 * Checks that UniqueComponentName appends the smallest free number, counted from 1, to a base
 * name. Each table row lists names already taken; the test builds a chain of objects with them
 * below one owner and compares the name proposed.
 */
#include "ComponentNames.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char *name;
    QStringList taken;  // names already owned, directly or deeper
    QString expected;
};

// GoogleTest finds this by argument type and prints a failing case by its name.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class UniqueNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(UniqueNames, SmallestFreeNumberFromOne)
{
    const NameCase &c = GetParam();
    QWidget owner;
    QObject *parent = &owner;
    // For {"Other", "Settings1", "Settings2"} the last object sits three levels below the owner,
    // yet its name still counts, giving "Settings3".
    for (const QString &name : c.taken) {
        // Each name one level deeper, so owned components at any depth count.
        auto *child = new QObject(parent);
        child->setObjectName(name);
        parent = child;
    }
    EXPECT_EQ(UniqueComponentName(&owner, "Settings"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, UniqueNames,
                         ::testing::Values(NameCase{"none", {}, "Settings1"},
                                           NameCase{"firstTaken", {"Settings1"}, "Settings2"},
                                           NameCase{"gap", {"Settings1", "Settings3"}, "Settings2"},
                                           NameCase{"deep", {"Other", "Settings1", "Settings2"}, "Settings3"},
                                           NameCase{"caseMatters", {"settings1"}, "Settings1"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
