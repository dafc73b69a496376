// The PCI backend over fake sysfs trees: which devices become cards, where each port access
// lands in the resourceN files, and what the user is told when something is in the way.
#include "FakeSysfs.h"

#include "pci/PciBackend.h"
#include "pci/PciMessages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

using namespace veldrv;

// What a test expects of one card. The defaulted comparison lets whole vectors be compared, and
// PrintTo() shows the numbers in hexadecimal, as the cases write them.
struct Card {
    uint32_t deviceId;
    uint32_t base;
    uint32_t bar3Base;
    bool operator==(const Card &) const = default;
    friend void PrintTo(const Card &c, std::ostream *os)
    {
        *os << std::hex << "{" << c.deviceId << " at " << c.base << ", BAR 3 at " << c.bar3Base << "}";
    }
};

// The arguments of FakeSysfs::addDevice(). Vendor and device are the text for the files, not
// numbers, so a case can also supply text such as "garbage".
struct Device {
    const char *address;
    const char *vendor;
    const char *device;
    std::vector<FakeBar> bars;
};

// Holds a fake tree and the lines the backend reports. A test builds the tree first and then calls
// open(), because the cards are found when the backend is created.
class PciCards : public ::testing::Test {
protected:
    // The default is in upper case without a prefix while the trees hold "0x1a2b", so a match
    // shows that the two are compared as numbers and not as text.
    std::unique_ptr<Backend> open(const char *vendorSetting = "1A2B")
    {
        lines.clear();
        // The callback holds a pointer to the fixture and is also used for accesses that fail
        // later, so the backend must not be used after the fixture is gone.
        return PciBackend::create(vendorSetting, sysfs.root().c_str(),
                                  [this](const std::string &line) { lines.push_back(line); });
    }

    void add(const Device &device) { sysfs.addDevice(device.address, device.vendor, device.device, device.bars); }

    // Walks the card numbers from 0 until cardInfo() refuses one. On the way it checks that
    // barBase() and cardInfo() agree on BAR 3, and at the end that cardCount() matches the number
    // of cards walked.
    static std::vector<Card> cardsOf(const Backend &backend)
    {
        std::vector<Card> cards;
        CardInfo info;
        for (int32_t card = 0; backend.cardInfo(card, info); ++card) {
            uint32_t bar3Base = 0;
            EXPECT_TRUE(backend.barBase(card, 3, bar3Base));
            EXPECT_EQ(bar3Base, info.bar3Base);
            cards.push_back({info.deviceId, info.base, info.bar3Base});
        }
        EXPECT_EQ(backend.cardCount(), static_cast<int32_t>(cards.size()));
        return cards;
    }

    // The one line reported, which must hold every fragment; no line when fragments is empty.
    void expectOneLineWith(std::initializer_list<std::string> fragments) const
    {
        if (fragments.size() == 0) {
            // GoogleTest evaluates the streamed text only when the check fails, and then lines has
            // at least one entry, so front() is valid.
            EXPECT_TRUE(lines.empty()) << lines.front();
            return;
        }
        // Stops here when the count is wrong, since lines[0] may not exist. The ASSERT leaves only
        // this helper; the calling test goes on.
        ASSERT_EQ(lines.size(), 1u);
        for (const auto &fragment : fragments)
            EXPECT_NE(lines[0].find(fragment), std::string::npos) << "\"" << fragment << "\" not in: " << lines[0];
    }

    FakeSysfs sysfs;
    std::vector<std::string> lines;
};

// ---- Which devices become cards, in which order -------------------------------------------

struct EnumerationCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within its suite instance.
    const char *name;
    std::vector<Device> devices;
    std::vector<Card> cards;
    const char *message;                               // part of the one line reported, or null for none
    void (*spoil)(const FakeSysfs &sysfs) = nullptr; // what goes wrong in the tree after it is made
    friend void PrintTo(const EnumerationCase &c, std::ostream *os) { *os << c.name; }
};

// Runs the cases of both SysfsTrees, where the tree is sound, and TreesWithFaults, where something
// in it stops a card or is expected not to.
class PciEnumeration : public PciCards, public ::testing::WithParamInterface<EnumerationCase> {};

TEST_P(PciEnumeration, FindsTheFamilyCardsOfTheVendorInAddressOrder)
{
    // Devices go in first, in the order of the case and not of their addresses, then the damage is
    // done, and only then is the backend created, so that it meets the spoiled tree.
    for (const auto &device : GetParam().devices)
        add(device);
    if (GetParam().spoil)
        GetParam().spoil(sysfs);
    const auto backend = open();
    // Compares vectors, so the order of the cards counts as much as their contents.
    EXPECT_EQ(cardsOf(*backend), GetParam().cards);
    if (GetParam().message)
        expectOneLineWith({GetParam().message});
    else
        expectOneLineWith({});
}

// One device for each of the seven identifiers. The step of 0x1000 keeps their ports apart: the
// first has 3000-307F, 3400-34FF and 3800-38FF, the last 9000-907F, 9400-94FF and 9800-98FF.
std::vector<Device> everyFamilyDevice()
{
    static const char *const ids[] = {"0x48a8", "0x48b0", "0x48d0", "0x48d8", "0x48e0", "0x48e8", "0x48f0"};
    static const char *const addresses[] = {"0000:01:00.0", "0000:02:00.0", "0000:03:00.0", "0000:04:00.0",
                                            "0000:05:00.0", "0000:06:00.0", "0000:07:00.0"};
    std::vector<Device> devices;
    for (int i = 0; i < 7; ++i)
        devices.push_back({addresses[i], "0x1a2b", ids[i], cardBars(0x3800 + i * 0x1000, 0x3400 + i * 0x1000)});
    return devices;
}

// Must list the same identifiers and bases in the same order as everyFamilyDevice(). The addresses
// there rise with the index, so address order and list order agree.
std::vector<Card> everyFamilyCard()
{
    const uint32_t ids[] = {0x48A8, 0x48B0, 0x48D0, 0x48D8, 0x48E0, 0x48E8, 0x48F0};
    std::vector<Card> cards;
    for (uint32_t i = 0; i < 7; ++i)
        cards.push_back({ids[i], 0x3800 + i * 0x1000, 0x3400 + i * 0x1000});
    return cards;
}

// SeveralCardsInAddressOrder tells numeric from text order: domain 10000 comes after ffff, though
// as text it would come before. DevicesOutsideTheFamily tries 48F1, just above the highest
// identifier, and 48A0, below the lowest. Devices that are not family cards of the vendor are
// passed over without a line, while a family card lacking an I/O region in BAR 2 or BAR 3 is
// reported and left out.
INSTANTIATE_TEST_SUITE_P(
    SysfsTrees, PciEnumeration,
    ::testing::Values(
        EnumerationCase{"MatchingVendorAndDevice",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)}},
                        {{0x48F0, 0xE800, 0xE400}},
                        nullptr},
        EnumerationCase{"OtherVendor", {{"0000:03:00.0", "0x1a2c", "0x48f0", cardBars(0xE800, 0xE400)}}, {}, nullptr},
        EnumerationCase{"DevicesOutsideTheFamily",
                        {{"0000:03:00.0", "0x1a2b", "0x48f1", cardBars(0xE800, 0xE400)},
                         {"0000:04:00.0", "0x1a2b", "0x48a0", cardBars(0xD800, 0xD400)},
                         {"0000:05:00.0", "0x1a2b", "garbage", cardBars(0xC800, 0xC400)}},
                        {},
                        nullptr},
        EnumerationCase{"EveryFamilyDevice", everyFamilyDevice(), everyFamilyCard(), nullptr},
        EnumerationCase{"SeveralCardsInAddressOrder",
                        {{"0000:0a:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)},
                         {"10000:00:01.0", "0x1a2b", "0x48f0", cardBars(0xB800, 0xB400)},
                         {"0000:02:00.1", "0x1a2b", "0x48e8", cardBars(0xD800, 0xD400)},
                         {"ffff:00:00.0", "0x1a2b", "0x48d0", cardBars(0xA800, 0xA400)},
                         {"0000:02:00.0", "0x1a2b", "0x48e0", cardBars(0xC800, 0xC400)}},
                        {{0x48E0, 0xC800, 0xC400},
                         {0x48E8, 0xD800, 0xD400},
                         {0x48F0, 0xE800, 0xE400},
                         {0x48D0, 0xA800, 0xA400},
                         {0x48F0, 0xB800, 0xB400}},
                        nullptr},
        EnumerationCase{"MemoryBarWhereTheRegistersShouldBe",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0",
                          {{2, 0xFB000000, 0xFB0000FF, memoryFlags}, {3, 0xE400, 0xE4FF, ioFlags}}},
                         {"0000:04:00.0", "0x1a2b", "0x48e8", cardBars(0xD800, 0xD400)}},
                        {{0x48E8, 0xD800, 0xD400}},
                        "card 48F0 at PCI 0000:03:00.0 has no I/O region in BAR 2"},
        EnumerationCase{"NoCalibrationBar",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0", {{2, 0xE800, 0xE8FF, ioFlags}}}},
                        {},
                        "has no I/O region in BAR 3"},
        EnumerationCase{"EntriesThatAreNoDevices",
                        {{"slots", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)},
                         {"0000:03:00", "0x1a2b", "0x48f0", cardBars(0xD800, 0xD400)},
                         {"0000:04:00.0", "0x1a2b", "0x48f0", cardBars(0xC800, 0xC400)}},
                        {{0x48F0, 0xC800, 0xC400}},
                        nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// Turns a file of the tree into a folder, which opens but cannot be read.
void makeUnreadable(const std::string &path)
{
    // The file has to go first, because create_directory() does not replace a regular file.
    // Reading a folder fails for root too, which taking away permissions would not achieve, and
    // gives the "Is a directory" that the cases look for.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
}

// Works on its own copy and replaces the entry with the same BAR number. If no entry has that
// number, the list comes back unchanged.
std::vector<FakeBar> barsWith(std::vector<FakeBar> bars, const FakeBar &changed)
{
    for (auto &bar : bars)
        if (bar.number == changed.number)
            bar = changed;
    return bars;
}

// A sound card whose regions, D000-D07F, D400-D4FF and D800-D8FF, touch none of the first card's.
// Cases add it to show that a fault in one card does not cost the others.
const Device secondCard{"0000:04:00.0", "0x1a2b", "0x48e8", cardBars(0xD800, 0xD400)};

// When regions overlap, the card with the lower address stays, even if it was added second, as in
// TwoCardsWithTheSameRegions. All three regions clash there, yet only one line comes, and it names
// BAR 1, at E800 - 800 = E000. In RegionsOverlappingInPart the shared ports are E480-E4FF. BAR 1
// counts for overlaps, but lying beyond FFFF or having no port file does not cost the card its
// place.
INSTANTIATE_TEST_SUITE_P(
    TreesWithFaults, PciEnumeration,
    ::testing::Values(
        EnumerationCase{"RegistersBeyond16BitPorts",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0",
                          barsWith(cardBars(0xE800, 0xE400), {2, 0x1E800, 0x1E8FF, ioFlags})},
                         secondCard},
                        {{0x48E8, 0xD800, 0xD400}},
                        "card 48F0 at PCI 0000:03:00.0 has its I/O region in BAR 2 (1E800-1E8FF), beyond the "
                        "16-bit ports"},
        EnumerationCase{"CalibrationBlockBeyond16BitPorts",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0",
                          barsWith(cardBars(0xE800, 0xE400), {3, 0x10000, 0x100FF, ioFlags})}},
                        {},
                        "has its I/O region in BAR 3 (10000-100FF), beyond the 16-bit ports"},
        EnumerationCase{"UnusedBarBeyond16BitPorts",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0",
                          barsWith(cardBars(0xE800, 0xE400), {1, 0x2E000, 0x2E07F, ioFlags})}},
                        {{0x48F0, 0xE800, 0xE400}},
                        nullptr},
        EnumerationCase{"TwoCardsWithTheSameRegions",
                        {{"0000:04:00.0", "0x1a2b", "0x48e8", cardBars(0xE800, 0xE400)},
                         {"0000:03:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)}},
                        {{0x48F0, 0xE800, 0xE400}},
                        "card 48E8 at PCI 0000:04:00.0 has its I/O region in BAR 1 (E000-E07F), which overlaps "
                        "BAR 1 (E000-E07F) of card 48F0 at PCI 0000:03:00.0; the card is left out"},
        EnumerationCase{"RegionsOverlappingInPart",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)},
                         {"0000:04:00.0", "0x1a2b", "0x48e8",
                          barsWith(cardBars(0xD800, 0xD400), {3, 0xE480, 0xE57F, ioFlags})}},
                        {{0x48F0, 0xE800, 0xE400}},
                        "BAR 3 (E480-E57F), which overlaps BAR 3 (E400-E4FF) of card 48F0 at PCI 0000:03:00.0"},
        EnumerationCase{"TwoBarsWithTheSameRegion",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0",
                          barsWith(cardBars(0xE800, 0xE400), {3, 0xE800, 0xE8FF, ioFlags})},
                         secondCard},
                        {{0x48E8, 0xD800, 0xD400}},
                        "BAR 3 (E800-E8FF), which overlaps its own BAR 2 (E800-E8FF); the card is left out"},
        EnumerationCase{"UnreadableResourceFile",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)}, secondCard},
                        {{0x48E8, 0xD800, 0xD400}},
                        "/0000:03:00.0/resource of card 48F0 at PCI 0000:03:00.0: Is a directory; the card is left out",
                        [](const FakeSysfs &sysfs) { makeUnreadable(sysfs.folder("0000:03:00.0") + "/resource"); }},
        EnumerationCase{"UnreadableVendor",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)}, secondCard},
                        {{0x48E8, 0xD800, 0xD400}},
                        "/0000:03:00.0/vendor: Is a directory; a card there cannot be recognised",
                        [](const FakeSysfs &sysfs) { makeUnreadable(sysfs.folder("0000:03:00.0") + "/vendor"); }},
        EnumerationCase{"UnreadableDeviceIdentifier",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)}},
                        {},
                        "/0000:03:00.0/device: Is a directory",
                        [](const FakeSysfs &sysfs) { makeUnreadable(sysfs.folder("0000:03:00.0") + "/device"); }},
        EnumerationCase{"DeviceEntryLeadingNowhere",
                        {secondCard},
                        {{0x48E8, 0xD800, 0xD400}},
                        "/0000:05:00.0/vendor: No such file or directory",
                        [](const FakeSysfs &sysfs) {
                            // Entries in the real device list are links as well. Seen from the
                            // devices folder, the target is "devices/gone" under the root, which
                            // nothing creates, so the entry is listed but opening its vendor file
                            // finds nothing.
                            std::filesystem::create_directory_symlink("../../../devices/gone", sysfs.folder("0000:05:00.0"));
                        }},
        EnumerationCase{"MissingUnusedBarFile",
                        {{"0000:03:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)}},
                        {{0x48F0, 0xE800, 0xE400}},
                        nullptr,
                        [](const FakeSysfs &sysfs) { std::filesystem::remove(sysfs.portFile("0000:03:00.0", 1)); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PciCards, OnlyIoBarsHaveABase)
{
    add({"0000:03:00.0", "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)});
    const auto backend = open();
    // A value that is no base in this tree, so the check below shows that a refused barBase()
    // leaves the caller's variable untouched.
    uint32_t base = 0x1234;
    EXPECT_FALSE(backend->barBase(0, 0, base)) << "BAR 0 is a memory region";
    EXPECT_FALSE(backend->barBase(0, 4, base)) << "BAR 4 is unused";
    EXPECT_FALSE(backend->barBase(1, 3, base)) << "there is no second card";
    EXPECT_EQ(base, 0x1234u);
    // BAR 1 is not needed for a card to be accepted, but as an I/O region it has a base all the
    // same: E800 - 800 = E000.
    ASSERT_TRUE(backend->barBase(0, 1, base));
    EXPECT_EQ(base, 0xE000u);
}

// ---- Where each port access lands ---------------------------------------------------------

// Where one byte of an access lands: a card's BAR and the offset in its resourceN file.
struct Landing {
    const char *address;
    int bar;
    int offset;
};

constexpr const char *cardA = "0000:03:00.0"; // 48F0: BAR 1 E000-E07F, BAR 2 E800-E8FF, BAR 3 E400-E4FF
constexpr const char *cardB = "0000:04:00.0"; // 48E8: BAR 1 D000-D07F, BAR 2 D800-D8FF, BAR 3 D400-D4FF

// The list of bytes needs one entry per byte of the width: 1, 2 or 4. With fewer, the read test
// would expect 0 in the upper bytes instead of FF.
struct AccessCase {
    const char *name;
    uint32_t port;
    PortWidth width;
    std::vector<std::optional<Landing>> bytes; // per byte of the access, low first; none: no card
    friend void PrintTo(const AccessCase &c, std::ostream *os) { *os << c.name; }
};

// Opens two cards side by side, so that an access sent to the wrong card shows as well as one sent
// to the wrong BAR or offset.
class PciPortAccess : public PciCards, public ::testing::WithParamInterface<AccessCase> {
protected:
    void SetUp() override
    {
        add({cardA, "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)});
        add({cardB, "0x1a2b", "0x48e8", cardBars(0xD800, 0xD400)});
        backend = open();
        // The landings in the cases assume both cards, so there is no point in going on without
        // them.
        ASSERT_EQ(backend->cardCount(), 2);
        // Six files in all. BAR 0 is left out because it is a memory region, for which the fake
        // tree makes no port file.
        for (const char *address : {cardA, cardB})
            for (int bar : {1, 2, 3})
                before[{address, bar}] = readFile(sysfs.portFile(address, bar));
    }

    std::unique_ptr<Backend> backend;
    std::map<std::pair<std::string, int>, std::string> before; // every port file as created
};

// Builds the value in little-endian order, the lowest port in the lowest byte, with FF for each
// byte no card decodes. For WordAcrossTheEndOfARegion, the byte at E4FF is BAR 3 offset 255, (3 *
// 0x31 + 255 * 7) % 0xFF = 0x93, and the one at E500 is FF, so the word reads FF93.
TEST_P(PciPortAccess, ReadsEachByteFromWhereItsPortLands)
{
    const AccessCase &c = GetParam();
    uint32_t expected = 0;
    for (size_t i = 0; i < c.bytes.size(); ++i) {
        const uint32_t byte = c.bytes[i] ? FakeSysfs::patternByte(c.bytes[i]->bar, c.bytes[i]->offset) : 0xFF;
        expected |= byte << (8 * i);
    }
    EXPECT_EQ(backend->read(c.port, c.width), expected);
    // Reading a port that no card decodes is not an error and must not be reported.
    expectOneLineWith({});
}

TEST_P(PciPortAccess, WritesEachByteWhereItsPortLandsAndNothingElse)
{
    const AccessCase &c = GetParam();
    // The four bytes of the pattern all differ, so swapped or shifted bytes would show. The mask
    // cuts the pattern to the width of the access.
    const uint32_t value = 0xC3A59612u & undecodedValue(c.width);
    backend->write(c.port, c.width, value);
    // Starts from a copy of all six files and changes only the bytes that should land. Every file
    // is then compared in full, so a stray write to another offset, BAR or card fails the test.
    // Bytes without a landing have to vanish without a trace.
    auto expected = before;
    for (size_t i = 0; i < c.bytes.size(); ++i)
        if (c.bytes[i])
            expected[{c.bytes[i]->address, c.bytes[i]->bar}][c.bytes[i]->offset] = static_cast<char>(value >> (8 * i));
    for (const auto &[file, contents] : expected)
        EXPECT_EQ(readFile(sysfs.portFile(file.first, file.second)), contents) << file.first << " BAR " << file.second;
    expectOneLineWith({});
}

// The cases sit on the edges of the regions. E7FF lies in the gap between BAR 3, which ends at
// E4FF, and BAR 2, which begins at E800. D4F3 is offset F3 of the second card's BAR 3. E07C is
// offset 124 of the 128-byte BAR 1, the last place where a double word fits. E4FF as a word
// straddles an end, so only its low byte has a landing.
INSTANTIATE_TEST_SUITE_P(
    Ports, PciPortAccess,
    ::testing::Values(
        AccessCase{"FirstRegisterPort", 0xE800, PortWidth::Byte, {Landing{cardA, 2, 0}}},
        AccessCase{"LastRegisterPort", 0xE8FF, PortWidth::Byte, {Landing{cardA, 2, 255}}},
        AccessCase{"OnePastTheRegisters", 0xE900, PortWidth::Byte, {std::nullopt}},
        AccessCase{"OneBeforeTheRegisters", 0xE7FF, PortWidth::Byte, {std::nullopt}},
        AccessCase{"FirstCalibrationPort", 0xE400, PortWidth::Byte, {Landing{cardA, 3, 0}}},
        AccessCase{"LastCalibrationPort", 0xE4FF, PortWidth::Byte, {Landing{cardA, 3, 255}}},
        AccessCase{"OnePastTheCalibrationBlock", 0xE500, PortWidth::Byte, {std::nullopt}},
        AccessCase{"RangeRegisterOfTheSecondCard", 0xD4F3, PortWidth::Byte, {Landing{cardB, 3, 0xF3}}},
        AccessCase{"OutputWord", 0xE804, PortWidth::Word, {Landing{cardA, 2, 4}, Landing{cardA, 2, 5}}},
        AccessCase{"WordAtTheEndOfARegion", 0xD8FE, PortWidth::Word, {Landing{cardB, 2, 254}, Landing{cardB, 2, 255}}},
        AccessCase{"WordAcrossTheEndOfARegion", 0xE4FF, PortWidth::Word, {Landing{cardA, 3, 255}, std::nullopt}},
        AccessCase{"DoubleWordInTheSmallBar",
                   0xE07C,
                   PortWidth::DWord,
                   {Landing{cardA, 1, 124}, Landing{cardA, 1, 125}, Landing{cardA, 1, 126}, Landing{cardA, 1, 127}}},
        AccessCase{"WordFarFromEveryCard", 0x0080, PortWidth::Word, {std::nullopt, std::nullopt}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- What stands in the way ---------------------------------------------------------------

TEST_F(PciCards, UnopenablePortFileLeavesOnlyThatCardOutWithOneLine)
{
    add({cardA, "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)});
    add({cardB, "0x1a2b", "0x48e8", cardBars(0xD800, 0xD400)});
    // As root every regular file opens; a folder in its place cannot be opened for writing.
    const std::string blocked = sysfs.portFile(cardA, 3);
    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);

    const auto backend = open();
    EXPECT_EQ(cardsOf(*backend), (std::vector<Card>{{0x48E8, 0xD800, 0xD400}}));
    // The line has to name the file, the card, the system's reason and the consequence. The reason
    // is EISDIR because a folder stands where the port file was.
    expectOneLineWith({"cannot open " + blocked, "card 48F0 at PCI 0000:03:00.0", std::strerror(EISDIR),
                       "the card is left out"});
    // E800 belongs to BAR 2, whose file is intact. It still reads FF, because a card with one
    // unopenable region is dropped as a whole.
    EXPECT_EQ(backend->read(0xE800, PortWidth::Byte), 0xFFu) << "the card left out decodes nothing";
    // Taken before the write, so the comparison shows that the write did not reach the dropped
    // card's file either.
    const std::string registers = readFile(sysfs.portFile(cardA, 2));
    backend->write(0xE800, PortWidth::Word, 0x1234);
    EXPECT_EQ(readFile(sysfs.portFile(cardA, 2)), registers);
}

struct ReasonCase {
    const char *name;
    int error;
    std::vector<std::string> fragments; // why, and what to do
    friend void PrintTo(const ReasonCase &c, std::ostream *os) { *os << c.name; }
};

// Hands the error numbers straight to openFailureLine(), so the wording for refused permission and
// for lockdown can be checked without a system that refuses in those ways.
class PciOpenFailureLine : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(PciOpenFailureLine, SaysWhichFileWhyAndWhatToDo)
{
    const PciDevice device{"0000:03:00.0", "/sys/bus/pci/devices/0000:03:00.0", 0x48F0, {}};
    const std::string line = openFailureLine(device, "/sys/bus/pci/devices/0000:03:00.0/resource2", GetParam().error);
    // rfind() with position 0 can match only at the start, so this checks that the line begins
    // with the text.
    EXPECT_EQ(line.rfind("veldrv: cannot open /sys/bus/pci/devices/0000:03:00.0/resource2 ", 0), 0u) << line;
    // The reporter takes one line per call, so the text must not bring a line break of its own.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    for (const auto &fragment : GetParam().fragments)
        EXPECT_NE(line.find(fragment), std::string::npos) << "\"" << fragment << "\" not in: " << line;
}

// EACCES and EPERM need different advice: the first points to the udev rule and the group, the
// second to lockdown and Secure Boot. Any other error gets the system's own text.
INSTANTIATE_TEST_SUITE_P(
    Reasons, PciOpenFailureLine,
    ::testing::Values(ReasonCase{"Permission", EACCES, {"permission denied", "70-veldrv.rules", "group veldrv"}},
                      ReasonCase{"KernelLockdown", EPERM, {"kernel lockdown", "Secure Boot"}},
                      ReasonCase{"Other", ENOENT, {std::strerror(ENOENT)}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PciCards, FailedAccessIsReportedOnceAndTheRegionThenDecodesNothing)
{
    add({cardA, "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)});
    const auto backend = open();
    ASSERT_EQ(backend->cardCount(), 1);
    // The kernel transfers nothing for a port it does not reach; an empty file does the same.
    std::filesystem::resize_file(sysfs.portFile(cardA, 2), 0);

    // The file is already open when it is emptied, so the fault appears only with the access:
    // offset 0A lies past the end and no byte is transferred. The caller sees FF, as for an
    // undecoded port, and the reported line is the only sign of the failure.
    EXPECT_EQ(backend->read(0xE80A, PortWidth::Byte), 0xFFu);
    expectOneLineWith({"port E80A through " + sysfs.portFile(cardA, 2) + " failed"});
    // From here on the region counts as dead, so neither this read at another port nor the write
    // after it may add a line.
    EXPECT_EQ(backend->read(0xE80F, PortWidth::Byte), 0xFFu);
    backend->write(0xE804, PortWidth::Word, 0x0FF0);
    EXPECT_EQ(lines.size(), 1u) << lines.back();
    // A write to offset 4 would have made this regular file grow, so its being empty shows that
    // the write was never tried.
    EXPECT_EQ(readFile(sysfs.portFile(cardA, 2)), "");
    // Only the failed region is given up. BAR 3 of the same card goes on working through its own
    // file.
    EXPECT_EQ(backend->read(0xE400, PortWidth::Byte), FakeSysfs::patternByte(3, 0)) << "other regions still work";
}

struct VendorCase {
    const char *name;
    const char *setting;
    int cards;
    const char *message; // part of the one line reported, or null for none
    friend void PrintTo(const VendorCase &c, std::ostream *os) { *os << c.name; }
};

class PciVendorSetting : public PciCards, public ::testing::WithParamInterface<VendorCase> {};

TEST_P(PciVendorSetting, NamesTheVendorOrSaysWhyThereAreNoCards)
{
    // The tree is the same for every case and holds one matching card, so the count depends on the
    // setting alone.
    add({cardA, "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)});
    const auto backend = open(GetParam().setting);
    EXPECT_EQ(backend->cardCount(), GetParam().cards);
    // Each refused setting has to give its own reason and also the consequence, both in the same
    // line.
    if (GetParam().message)
        expectOneLineWith({GetParam().message, "no cards are available"});
    else
        expectOneLineWith({});
}

// Null and the empty string both count as not set. Otherwise the setting is read as hexadecimal in
// either case, with or without "0x"; five digits are refused, since a PCI vendor identifier has 16
// bits.
INSTANTIATE_TEST_SUITE_P(
    Settings, PciVendorSetting,
    ::testing::Values(VendorCase{"Missing", nullptr, 0, "VELDRV_PCI_VENDOR is not set; set it to"},
                      VendorCase{"Empty", "", 0, "VELDRV_PCI_VENDOR is not set"},
                      VendorCase{"NotHexadecimal", "kordel", 0, "VELDRV_PCI_VENDOR=\"kordel\" is not a PCI vendor"},
                      VendorCase{"TooLong", "11a2b", 0, "VELDRV_PCI_VENDOR=\"11a2b\" is not a PCI vendor"},
                      VendorCase{"LowerCase", "1a2b", 1, nullptr},
                      VendorCase{"WithPrefix", "0x1A2B", 1, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

struct LockdownCase {
    const char *name;
    const char *lockdown; // the kernel's lockdown file, or null when it has none
    int cards;
    friend void PrintTo(const LockdownCase &c, std::ostream *os) { *os << c.name; }
};

class PciLockdown : public PciCards, public ::testing::WithParamInterface<LockdownCase> {};

TEST_P(PciLockdown, LockedDownKernelGivesNoCardsAndOneLine)
{
    add({cardA, "0x1a2b", "0x48f0", cardBars(0xE800, 0xE400)});
    // In the null case no file is made, as on a kernel without lockdown support, and that must
    // count as not locked down.
    if (GetParam().lockdown)
        sysfs.setLockdown(GetParam().lockdown);
    const auto backend = open();
    EXPECT_EQ(backend->cardCount(), GetParam().cards);
    // An expected count of 0 also stands for an expected message, as the tree always holds a card
    // that would be found otherwise.
    if (GetParam().cards == 0)
        expectOneLineWith({"lockdown mode \"integrity\"", "Secure Boot", "no cards are available"});
    else
        expectOneLineWith({});
}

// The kernel puts brackets around the mode in force. Both texts contain the word "integrity", so
// the backend has to go by the brackets and not by the word.
INSTANTIATE_TEST_SUITE_P(Kernels, PciLockdown,
                         ::testing::Values(LockdownCase{"WithoutLockdownSupport", nullptr, 1},
                                           LockdownCase{"Open", "[none] integrity confidentiality", 1},
                                           LockdownCase{"LockedDown", "none [integrity] confidentiality", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PciCards, UnreadableDeviceListGivesNoCardsAndOneLine)
{
    // FakeSysfs creates this folder in its constructor, so it has to be removed to make the
    // listing itself fail. Unlike a list without family cards, which passes silently, this must be
    // reported.
    std::filesystem::remove_all(sysfs.devices());
    const auto backend = open();
    EXPECT_EQ(backend->cardCount(), 0);
    expectOneLineWith({"cannot read the PCI device list " + sysfs.devices(), "no cards are available"});
}

} // namespace
