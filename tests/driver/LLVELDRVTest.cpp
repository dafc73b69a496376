// The run-time binding: with the real library, an incomplete one, none at all, and a loader
// whose answers change between attempts.
#include "LLVELDRV.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using LLVELDRV::DriverBinding;
using LLVELDRV::EntryPointCount;
using LLVELDRV::EntryPointNames;

// Asks Slot() for each index instead of relying on DriverBound(), so it can also measure a binding
// that is only partly filled.
int filledSlots(const DriverBinding &binding)
{
    int filled = 0;
    for (int i = 0; i < EntryPointCount; ++i)
        filled += binding.Slot(i) != nullptr;
    return filled;
}

// Gives the real library a state folder of its own and clears the two other settings, so that
// variables inherited from the caller's shell cannot change the number or kind of cards it
// reports.
class SimulatedCards : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VELDRV_SIM_DIR", state.path().c_str(), 1);
        unsetenv("VELDRV_SIM_CARDS");
        unsetenv("VELDRV_BACKEND");
    }
    TempDir state;
};

// The program's own binding finds libveldrv.so.1 by name through the usual search.
TEST_F(SimulatedCards, ProgramBindingFillsEverySlotOfTheRealLibrary)
{
    // The binding belongs to the whole process, so this holds only while nothing earlier in the
    // same run has bound it.
    EXPECT_FALSE(LLVELDRV::DriverBound());
    LLVELDRV::BindDriverLibrary();
    ASSERT_TRUE(LLVELDRV::DriverBound());
    for (int i = 0; i < EntryPointCount; ++i)
        EXPECT_NE(LLVELDRV::Slot(i), nullptr) << EntryPointNames[i];
    // SetUp() cleared VELDRV_SIM_CARDS, so 2 is the count the library gives when that setting is
    // absent.
    EXPECT_EQ(LLVELDRV::BoundNumCards(), 2);
    const void *first = LLVELDRV::Slot(0);
    LLVELDRV::BindDriverLibrary();
    EXPECT_EQ(LLVELDRV::Slot(0), first);
}

TEST_F(SimulatedCards, ProgramFindsNoSlotForASimulatedCard)
{
    // The empty string is also the answer for an unknown card and for no library at all, as the
    // CardSlot cases show, so a caller cannot tell these apart by it.
    EXPECT_EQ(LLVELDRV::CardSlot(0), "");
}

TEST(DriverBinding, IncompleteLibraryFillsTheSlotsItHas)
{
    veldrv::PlatformLibraryLoader loader(PARTIAL_DRIVER_PATH);
    DriverBinding binding(loader);
    binding.BindDriverLibrary();
    EXPECT_FALSE(binding.DriverBound());
    std::set<std::string> filled;
    for (int i = 0; i < EntryPointCount; ++i)
        if (binding.Slot(i))
            filled.insert(EntryPointNames[i]);
    // Compares names rather than a count, so that a pointer stored under the wrong index would
    // show up as a wrong name.
    EXPECT_EQ(filled, (std::set<std::string>{"GetNumCards", "QueryCardInfo", "InPortB"}));
    // The 3 comes from the partial library's own GetNumCards: a filled slot is used even while
    // DriverBound() is false.
    EXPECT_EQ(binding.NumCards(), 3);

    // An incomplete binding may be attempted again. The library is still the same one, so slot 0
    // has to come back with the same address and slot 2 has to stay null.
    const LLVELDRV::EntryPoint found = binding.Slot(0);
    binding.BindDriverLibrary();
    EXPECT_FALSE(binding.DriverBound());
    EXPECT_EQ(binding.Slot(0), found);
    EXPECT_EQ(binding.Slot(2), nullptr) << "QueryBARBase";
}

TEST(DriverBinding, MissingLibraryBindsNothing)
{
    veldrv::PlatformLibraryLoader loader("libveldrv-absent.so.1");
    DriverBinding binding(loader);
    binding.BindDriverLibrary();
    EXPECT_FALSE(binding.DriverBound());
    EXPECT_EQ(filledSlots(binding), 0);
    // With slot 0 empty there is nothing to call, and the count falls back to 0.
    EXPECT_EQ(binding.NumCards(), 0);
}

// A library whose entry points are ours to choose, attempt by attempt.
class ScriptedLoader final : public veldrv::LibraryLoader {
public:
    // Counts the attempt even when it fails. The loader's own address serves as the handle, since
    // it only has to be non-null.
    void *load() override
    {
        ++loads;
        return available ? this : nullptr;
    }
    // Records the name before deciding the answer, so lookedUp also holds the names that are then
    // refused.
    void *lookUp(void *, const char *name) override
    {
        lookedUp.push_back(name);
        if (std::find(lacking.begin(), lacking.end(), std::string(name)) != lacking.end())
            return nullptr;
        if (std::string(name) == "veldrv_messages")
            return reinterpret_cast<void *>(&twoLines);
        if (std::string(name) == "veldrv_card_slot")
            return reinterpret_cast<void *>(&firstCardSlot);
        // Names without a function of their own get the loader's address, which fills a slot but
        // must not be called. Tests may therefore call only through GetNumCards, veldrv_messages
        // and veldrv_card_slot.
        return std::string(name) == "GetNumCards" ? reinterpret_cast<void *>(&fiveCards) : this;
    }
    static int32_t fiveCards() { return 5; }
    static const char *twoLines() { return "veldrv: first reason\nveldrv: second reason\n"; }
    // Card 0 at 0000:03:00.0, no other card.
    static uint32_t firstCardSlot(int32_t card, char *slot, uint32_t size)
    {
        const std::string address = "0000:03:00.0";
        if (card != 0)
            return 0;
        if (slot && size > 0)
            std::snprintf(slot, size, "%s", address.c_str());
        // The size includes the terminating null, 12 + 1 = 13 here, and is returned even when slot
        // is null, so a caller can ask for the size before it has a buffer.
        return static_cast<uint32_t>(address.size() + 1);
    }

    // Tests change available and lacking between attempts; loads and lookedUp keep adding up over
    // all attempts and are not reset.
    bool available = true;
    std::vector<std::string> lacking;
    int loads = 0;
    std::vector<std::string> lookedUp;
};

TEST(DriverBinding, LooksUpTheEntryPointsInTableOrder)
{
    ScriptedLoader loader;
    DriverBinding binding(loader);
    binding.BindDriverLibrary();
    // Equality of the whole lists shows the order and also that each name is asked for once and no
    // other name is.
    EXPECT_EQ(loader.lookedUp, std::vector<std::string>(EntryPointNames.begin(), EntryPointNames.end()));
    EXPECT_TRUE(binding.DriverBound());
    EXPECT_EQ(binding.NumCards(), 5);
}

TEST(DriverBinding, RepeatsAnIncompleteAttemptInFullAndStopsOnceBound)
{
    ScriptedLoader loader;
    loader.lacking = {"WDGPet", "RelOutPortDWord"};
    DriverBinding binding(loader);

    binding.BindDriverLibrary();
    EXPECT_FALSE(binding.DriverBound());
    // The two refused names leave only their own slots empty; the names after them in the table
    // are still bound.
    EXPECT_EQ(filledSlots(binding), EntryPointCount - 2);
    EXPECT_EQ(loader.lookedUp.size(), size_t(EntryPointCount)) << "the look-ups go on past a missing name";

    // The second attempt loads again and walks the whole table, not just the two empty slots, so
    // the look-ups double.
    binding.BindDriverLibrary();
    EXPECT_EQ(loader.loads, 2);
    EXPECT_EQ(loader.lookedUp.size(), size_t(2 * EntryPointCount));

    loader.lacking.clear();
    binding.BindDriverLibrary();
    EXPECT_TRUE(binding.DriverBound());
    EXPECT_EQ(filledSlots(binding), EntryPointCount);

    // This is the fourth call, yet loads stays at 3 and the look-ups at three tables' worth,
    // because the third call completed the binding.
    binding.BindDriverLibrary();
    EXPECT_EQ(loader.loads, 3) << "a bound library is not loaded again";
    EXPECT_EQ(loader.lookedUp.size(), size_t(3 * EntryPointCount));
}

TEST(DriverBinding, CountIsZeroWithoutGetNumCards)
{
    ScriptedLoader loader;
    loader.lacking = {"GetNumCards"};
    DriverBinding binding(loader);
    binding.BindDriverLibrary();
    EXPECT_FALSE(binding.DriverBound());
    // The other slots are filled here, so the 0 depends on the GetNumCards slot alone.
    EXPECT_EQ(binding.NumCards(), 0);
}

TEST(DriverBinding, LibraryFoundLaterIsBoundByTheNextAttempt)
{
    ScriptedLoader loader;
    loader.available = false;
    DriverBinding binding(loader);
    binding.BindDriverLibrary();
    EXPECT_FALSE(binding.DriverBound());
    // A null handle ends the attempt before any name is looked up.
    EXPECT_TRUE(loader.lookedUp.empty());
    loader.available = true;
    binding.BindDriverLibrary();
    EXPECT_TRUE(binding.DriverBound());
    EXPECT_EQ(binding.NumCards(), 5);
}

struct MessagesCase {
    const char *name;
    bool available;
    std::vector<std::string> lacking;
    std::string messages;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const MessagesCase &c, std::ostream *os) { *os << c.name; }
};

class DriverMessages : public ::testing::TestWithParam<MessagesCase> {};

TEST_P(DriverMessages, AreTheLibrarysTextOrEmpty)
{
    ScriptedLoader loader;
    loader.available = GetParam().available;
    loader.lacking = GetParam().lacking;
    EXPECT_EQ(LLVELDRV::DriverMessages(loader), GetParam().messages);
    // The list stays empty in the NoLibrary case, where load() returns null. In the other two
    // cases it holds exactly one name, so fetching messages does not bind the table.
    EXPECT_TRUE(loader.lookedUp.empty() || loader.lookedUp == std::vector<std::string>{"veldrv_messages"})
        << "nothing but the messages is looked up";
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, DriverMessages,
    ::testing::Values(MessagesCase{"Present", true, {}, "veldrv: first reason\nveldrv: second reason\n"},
                      MessagesCase{"EarlierLibraryWithoutThem", true, {"veldrv_messages"}, ""},
                      MessagesCase{"NoLibrary", false, {}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct SlotCase {
    const char *name;
    bool available;
    std::vector<std::string> lacking;
    int32_t card;
    std::string slot;
    friend void PrintTo(const SlotCase &c, std::ostream *os) { *os << c.name; }
};

class CardSlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(CardSlot, IsTheLibrarysAddressOrEmpty)
{
    ScriptedLoader loader;
    loader.available = GetParam().available;
    loader.lacking = GetParam().lacking;
    // Card 0 is the only one firstCardSlot() knows; card 1 makes it return 0, which has to become
    // an empty string.
    EXPECT_EQ(LLVELDRV::CardSlot(loader, GetParam().card), GetParam().slot);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, CardSlot,
    ::testing::Values(SlotCase{"Present", true, {}, 0, "0000:03:00.0"}, SlotCase{"UnknownCard", true, {}, 1, ""},
                      SlotCase{"EarlierLibraryWithoutIt", true, {"veldrv_card_slot"}, 0, ""},
                      SlotCase{"NoLibrary", false, {}, 0, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DriverBinding, LeavesTheMessagesOutOfTheTable)
{
    ScriptedLoader loader;
    loader.lacking = {"veldrv_messages"};
    DriverBinding binding(loader);
    binding.BindDriverLibrary();
    // The name is not in EntryPointNames, so its absence from the library cannot keep
    // DriverBound() false.
    EXPECT_TRUE(binding.DriverBound()) << "a library without them is still bound in full";
    EXPECT_EQ(std::count(EntryPointNames.begin(), EntryPointNames.end(), std::string("veldrv_messages")), 0);
}

} // namespace
