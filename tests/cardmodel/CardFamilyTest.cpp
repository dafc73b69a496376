// The card family's tables: range switch patterns and the cards-installed list entries.
#include "CardFamily.h"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

namespace {

// Checks two table lookups of the card family: the switch pattern for a range index, and the text
// that describes an installed card. The first is compared directly, with -1 and 7 as the indexes
// just outside the table. For the second, each row is placed in a global that fakeQuery answers
// from, and cardString is called with that function in place of the driver.
TEST(RangeSwitchPattern, EveryRangeHasItsPatternAndNoSelectionHasNone)
{
    const std::tuple<int, const char *> table[] = {
        {-1, ""},     {0, "0110"}, {1, "0000"}, {2, "0010"}, {3, "1110"},
        {4, "1000"},  {5, "1010"}, {6, "0001"}, {7, ""},
    };
    for (const auto &[index, pattern] : table)
        EXPECT_EQ(rangeSwitchPattern(index), QString::fromLatin1(pattern)) << "index " << index;
}

// A stand-in for the driver's QueryCardInfo that answers from one row of a table.
struct FakeCard {
    // Zero means that the query failed; any other value counts as success, as the row with 7
    // shows.
    std::uint32_t result;
    std::uint32_t deviceId;
    std::uint32_t base;
};
// Shared state between the test and fakeQuery, which has no parameter for passing a row in. A test
// must set it before calling cardString.
FakeCard fakeCard;
std::int32_t askedIndex;
bool askedWithNamePointers;

std::uint32_t fakeQuery(std::int32_t card, std::uint32_t *deviceId, std::uint32_t *base, std::uint32_t *nameSize,
                        char *name)
{
    askedIndex = card;
    // Notes whether the caller asked for a name; the test expects null for both pointers, since
    // the text is made from the identifier alone.
    askedWithNamePointers = nameSize != nullptr || name != nullptr;
    // Fills the outputs even when failing, so a handler that ignores the result is caught.
    *deviceId = fakeCard.deviceId;
    *base = fakeCard.base;
    return fakeCard.result;
}

struct NamingCase {
    const char *name;
    FakeCard card;
    const char *expected;
};

void PrintTo(const NamingCase &namingCase, std::ostream *out) { *out << namingCase.name; }

class CardStringTest : public testing::TestWithParam<NamingCase> {};

TEST_P(CardStringTest, NamesTheCardFromItsIdentifierAndBase)
{
    fakeCard = GetParam().card;
    // Card 3 differs from the initial zero of askedIndex, so the check below also fails if the
    // query is never made.
    EXPECT_EQ(cardString(3, fakeQuery), QString::fromLatin1(GetParam().expected));
    EXPECT_EQ(askedIndex, 3);
    EXPECT_FALSE(askedWithNamePointers);
}

// The base is printed in upper case with at least four hexadecimal digits: 0x300 becomes 0300,
// while 0x1F000 keeps its five. Rows that expect an empty text stand for cards left out of the
// list.
INSTANTIATE_TEST_SUITE_P(
    Table, CardStringTest,
    testing::Values(NamingCase{"Vantor16AtE000", {1, 0x48F0, 0xE000}, "Vantor-16\r\nD/A Base Address: E000"},
                    NamingCase{"Vantor16At300", {1, 0x48F0, 0x300}, "Vantor-16\r\nD/A Base Address: 0300"},
                    NamingCase{"Vantor8AtD800", {1, 0x48E8, 0xD800}, "Vantor-8\r\nD/A Base Address: D800"},
                    NamingCase{"Sebrin8UpperCaseHex", {1, 0x48A8, 0xabc}, "Sebrin-8\r\nD/A Base Address: 0ABC"},
                    NamingCase{"Sebrin16FiveDigits", {1, 0x48B0, 0x1F000}, "Sebrin-16\r\nD/A Base Address: 1F000"},
                    NamingCase{"AnyNonZeroResult", {7, 0x48B0, 0}, "Sebrin-16\r\nD/A Base Address: 0000"},
                    NamingCase{"OtherModelLeftOut", {1, 0x48D0, 0xE000}, ""},
                    NamingCase{"NoIdentifierLeftOut", {1, 0, 0}, ""},
                    NamingCase{"QueryFailsLeftOut", {0, 0x48F0, 0xE000}, ""}),
    [](const testing::TestParamInfo<NamingCase> &info) { return std::string(info.param.name); });

} // namespace
