// Parsing of the simulated card list (VELDRV_SIM_CARDS).
#include "SimCardList.h"

#include <gtest/gtest.h>

namespace {

using namespace veldrv;

// Runs parseSimCards over a table of texts and compares the number of accepted cards and the first
// problem line with what each case expects. Bad items don't spoil the good ones beside them, so a
// case can expect both cards and a problem. A separate test checks the numbers read from a
// well-formed list.
struct ListCase {
    const char *text;
    size_t cards;             // accepted
    const char *firstProblem; // part of the first problem line, or null for none
    // GoogleTest finds this by argument-dependent lookup and shows the quoted text in place of the
    // raw bytes of the struct.
    friend void PrintTo(const ListCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }
};

class SimCardListParse : public ::testing::TestWithParam<ListCase> {};

TEST_P(SimCardListParse, AcceptsWellFormedItemsAndNamesTheOthers)
{
    const ListCase &c = GetParam();
    const SimCardList list = parseSimCards(c.text);
    EXPECT_EQ(list.cards.size(), c.cards);
    if (!c.firstProblem) {
        // The streamed message is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(list.problems.empty()) << list.problems.front();
        return;
    }
    // Must be an ASSERT: it ends the test before front() is called on an empty list.
    ASSERT_FALSE(list.problems.empty());
    EXPECT_NE(list.problems.front().find(c.firstProblem), std::string::npos) << list.problems.front();
}

// The window cases sit on the limits. FF00 plus 256 ports ends exactly at FFFF, while FF01 runs
// one port past it. E301 covers E301 to E400 and so shares one port with the window at E400. In
// the last case E500 follows E4FF and E900 follows E8FF, so the windows touch without overlapping
// and both cards are accepted.
INSTANTIATE_TEST_SUITE_P(
    Items, SimCardListParse,
    ::testing::Values(ListCase{"", 0, nullptr}, ListCase{"  ", 0, nullptr},
                      ListCase{"48F0@E800:E400", 1, nullptr},
                      ListCase{" 48F0@E800:E400 , 48E8@D800:D400 ", 2, nullptr},
                      ListCase{"0@0:100", 1, nullptr}, ListCase{"FFFFFFFF@FF00:FE00", 1, nullptr},
                      ListCase{"48F0", 0, "\"48F0\" left out: expected DEVID@BASE:BAR3"},
                      ListCase{"48F0@E800", 0, "expected DEVID@BASE:BAR3"},
                      ListCase{"48F0:E400@E800", 0, "expected DEVID@BASE:BAR3"},
                      ListCase{"@E800:E400", 0, "device identifier \"\""},
                      ListCase{"1FFFFFFFF@E800:E400", 0, "device identifier"},
                      ListCase{"48F0@:E400", 0, "base \"\""}, ListCase{"48F0@E800:", 0, "BAR 3 base \"\""},
                      ListCase{"48F0@0xE800:E400", 0, "base \"0xE800\""},
                      ListCase{"48F0@E800:E400:1", 0, "BAR 3 base \"E400:1\""},
                      ListCase{"48F0@1E800:E400", 0, "base \"1E800\""},
                      ListCase{"48F0@FF01:E400", 0, "no room for its 256 ports"},
                      ListCase{"48F0@E800:E8FF", 0, "its two 256-port windows overlap"},
                      ListCase{"48F0@E800:E400,", 1, "\"\" left out: the item is empty"},
                      ListCase{"48F0@E800:E400,,48E8@D800:D400", 2, "the item is empty"},
                      ListCase{"48F0@E800:E400,48F0@E800:E400", 1, "overlap those of the card at E800:E400"},
                      ListCase{"48F0@E800:E400,48E8@E301:D400", 1, "overlap"},
                      ListCase{"48F0@E800:E400,48E8@D800:E401", 1, "overlap"},
                      ListCase{"48F0@E800:E400,48E8@E500:E900", 2, nullptr}));

TEST(SimCardListParse, KeepsTheOrderAndValuesOfTheItems)
{
    // The first item is in lower case, so the hexadecimal digits must be read in either case.
    const SimCardList list = parseSimCards("48e8@d800:d400,48F0@E800:E400");
    ASSERT_EQ(list.cards.size(), 2u);
    EXPECT_EQ(list.cards[0].deviceId, 0x48E8u);
    EXPECT_EQ(list.cards[0].base, 0xD800u);
    EXPECT_EQ(list.cards[0].bar3Base, 0xD400u);
    EXPECT_EQ(list.cards[1].deviceId, 0x48F0u);
}

} // namespace
