// The store's interface against SQLite and PostgreSQL: events written and read back whole,
// their states, one sequence for two writers of one card, and the schema's versions.
#include "Assets.h"
#include "HistoryMark.h"
#include "StoreBackend.h"

#include <QFile>

#include <future>
#include <set>
#include <thread>

using namespace records;

namespace {

// Drives the store through its own interface and checks the outcome by reading it back, often also
// with the database's command-line tool through sql(). An event passes through begin(),
// keepAsLeft(), settle() and keepRecord(), and its state is worked out from the rows these leave.
// The tests with several writers give each thread a connection of its own and then look for
// duplicates and gaps in the numbering. Others cover migration, a schema too new to open, and a
// card that changes its slot. Each test starts from a fresh store and runs once per database.
const CardInfo Card{{"bench-1", 0x48F0, 0xE800}, "Vantor-16", "0000:03:00.0", ""};

// Every byte value, so that no driver may treat the block as text.
CalImage block(uint8_t start)
{
    CalImage image{};
    // The cast wraps at 256: block(7) starts with 7, holds 255 at index 248 and goes on with 0.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(start + i);
    return image;
}

// A begin row written by a process that is gone.
Row abandonedBegin()
{
    // Only the pid differs from this process's identity. 0x7fffffff lies above any pid Linux hands
    // out, so no running process can match it.
    autocal::ProcessIdentity gone = autocal::thisProcess();
    gone.pid = 0x7fffffff;
    Row row;
    row.step = Step::Begin;
    row.kind = "auto";
    row.writer = autocal::markText(gone);
    row.asFound = std::string(256, '\0');
    return row;
}

using StoreInterface = StoreBackend;

} // namespace

TEST_P(StoreInterface, KeepsAnEventWholeAndReadsItBack)
{
    auto store = Store::open(location());
    // The quote and the SQL would break a statement put together as text, and the non-ASCII
    // characters would show a wrong encoding.
    const std::string record = R"({"format": 1, "operator": "O'Brien; DROP TABLE events; --", "note": "Ω ±10 V"})";
    // The length is given because the text has a zero byte after its first 8 characters, where a
    // plain C string would end: 8 + 3 bytes + 5 for " tail" make 16.
    const std::string certificate = std::string("%PDF-1.4\0\x01\xff tail", 16);

    const EventRef ref = store->begin(Card, autocal::EntryKind::Auto, block(0), std::chrono::sys_days{std::chrono::December / 16 / 2026});
    EXPECT_EQ(ref.number, 1);
    EXPECT_EQ(store->event(ref)->state, EventState::Running);
    store->keepAsLeft(ref, block(7));
    EXPECT_EQ(store->event(ref)->state, EventState::Running) << "the block is final only once the event settles";
    store->settle(ref);
    // An Auto event is not closed by settling; it still waits for its record.
    EXPECT_EQ(store->event(ref)->state, EventState::RecordMissing);
    store->keepRecord(ref, record, certificate);

    // The first store is closed so that everything below comes from the database and not from an
    // object still in memory.
    store.reset();
    auto reopened = Store::open(location());
    const auto event = reopened->event(ref);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->state, EventState::Closed);
    EXPECT_EQ(event->kind, "auto");
    EXPECT_EQ(event->timeUtc, "2026-12-16T00:00:00Z");
    EXPECT_EQ(event->station, thisStation());
    EXPECT_EQ(event->asFound, block(0));
    EXPECT_EQ(event->asLeft, block(7));
    EXPECT_EQ(event->recordJson, record);
    EXPECT_EQ(event->certificate, certificate);
    ASSERT_EQ(reopened->cards().size(), 1u);
    EXPECT_EQ(reopened->cards().front().model, "Vantor-16");
    EXPECT_EQ(reopened->cards().front().pciSlot, "0000:03:00.0");
    EXPECT_EQ(sql("SELECT count(*) FROM cards"), "1\n") << "the values went in as values, not as SQL";
}

TEST_P(StoreInterface, EventStatesFollowTheRowsAppended)
{
    auto store = Store::open(location());
    const EventRef load = store->begin(Card, autocal::EntryKind::Load, block(1));
    // A Load event needs no record, so settling alone closes it.
    store->settle(load);
    // Both this event and the Verify one below have just a begin row. What tells Interrupted from
    // Running is whether the process named as writer still lives.
    const long cutOff = store->append(Card, {abandonedBegin()});
    const EventRef verify = store->begin(Card, autocal::EntryKind::Verify, block(2));
    const CardInfo other{{"bench-1", 0x48E8, 0xD800}, "Vantor-8", "", ""};
    const EventRef elsewhere = store->begin(other, autocal::EntryKind::Restore, block(3));

    const auto events = store->events(Card.key);
    std::vector<std::pair<long, EventState>> states;
    for (const Event &event : events)
        states.emplace_back(event.number, event.state);
    const std::vector<std::pair<long, EventState>> expected{
        {verify.number, EventState::Running}, {cutOff, EventState::Interrupted}, {load.number, EventState::Closed}};
    EXPECT_EQ(states, expected) << "newest first, numbered per card";
    EXPECT_EQ(elsewhere.number, 1) << "each card numbers its own events";
    EXPECT_TRUE(store->audit().empty());
}

TEST_P(StoreInterface, RowsOfAnEventThatNeverBeganAreRefused)
{
    auto store = Store::open(location());
    EXPECT_THROW(store->settle({Card.key, 1}), StoreError);
    // The refusal must come before anything is written, or a stray row would stay behind.
    EXPECT_TRUE(store->rows(Card.key).empty());
}

// Two stations writing one card in turn, each through its own connection: every event gets
// its own number, every row its own place in one unbroken chain, and each record's verdict its
// place in the register's.
TEST_P(StoreInterface, TwoWritersOfOneCardKeepOneSequence)
{
    // Creates the schema before the threads start, so that they compete for numbers and not over
    // the migration.
    Store::open(location());
    constexpr int EventsEach = 15;
    const auto writer = [&](uint8_t start) {
        auto store = Store::open(location());
        std::vector<long> numbers;
        for (int i = 0; i < EventsEach; ++i) {
            // Each round appends four rows: begin, as-left block, settling and record. Two writers
            // with 15 rounds each make the 120 rows expected below.
            const EventRef ref = store->begin(Card, autocal::EntryKind::Load, block(start));
            store->keepAsLeft(ref, block(start + 1));
            store->settle(ref);
            store->keepRecord(ref, "{}", "%PDF");
            numbers.push_back(ref.number);
        }
        return numbers;
    };
    // The starting bytes are far enough apart to tell the writers' blocks: one leaves 10 and 11,
    // the other 20 and 21.
    auto first = std::async(std::launch::async, writer, 10);
    auto second = std::async(std::launch::async, writer, 20);
    std::set<long> numbers;
    for (auto *future : {&first, &second})
        for (long number : future->get())
            numbers.insert(number);

    auto store = Store::open(location());
    // The set drops duplicates, so 30 entries mean no number was given twice; with 30 as the
    // highest, none was left out either.
    EXPECT_EQ(numbers.size(), 2u * EventsEach);
    EXPECT_EQ(*numbers.rbegin(), 2 * EventsEach);
    const auto rows = store->rows(Card.key);
    // Asserted, not just expected, because back() on an empty list is undefined.
    ASSERT_EQ(rows.size(), 4u * 2 * EventsEach);
    EXPECT_EQ(rows.back().sequence, 4 * 2 * EventsEach);
    EXPECT_EQ(sql("SELECT count(*), max(sequence) FROM register_chain WHERE table_name = 'verdicts'"),
              std::to_string(2 * EventsEach) + "|" + std::to_string(SchemaVersion + 1 + 2 * EventsEach) + "\n")
        << "after the schema's versions and the card";
    EXPECT_TRUE(store->audit().empty());
    for (const Event &event : store->events(Card.key)) {
        EXPECT_EQ(event.state, EventState::Closed);
        // The as-left block was made one higher than the as-found one: 10 goes with 11. A 21 there
        // would have come from the other writer.
        EXPECT_EQ((*event.asLeft)[0], event.asFound[0] + 1) << "event " << event.number << " kept another writer's block";
    }
}

// Three stations with ten cards each, every card written at once through its own connection:
// new cards, records, tags and intervals all reach the register's chain, numbered without a gap.
TEST_P(StoreInterface, ManyWritersKeepTheRegisterGapless)
{
    Store::open(location());
    const auto writer = [&](int station, int card) {
        auto store = Store::open(location());
        // Cards 0 to 9 get the addresses C000 to C900, so no two cards of a station share a key.
        const CardInfo info{{"bench-" + std::to_string(station), 0x48F0, static_cast<uint16_t>(0xC000 + card * 0x100)},
                            "Vantor-16", "0000:0" + std::to_string(card) + ":00.0", ""};
        const EventRef ref = store->begin(info, autocal::EntryKind::Auto, block(0));
        store->settle(ref);
        store->keepRecord(ref, "{}", "%PDF");
        const std::string tag = "LAB-" + std::to_string(station) + "-" + std::to_string(card);
        assignTag(*store, info, tag, false);
        setInterval(*store, findAsset(*store, tag), Interval{6, 'm'});
    };
    // The futures are kept because one from std::async waits in its destructor; dropped at once,
    // it would make the writers run one after another.
    std::vector<std::future<void>> writers;
    for (int station = 1; station <= 3; ++station)
        for (int card = 0; card < 10; ++card)
            writers.push_back(std::async(std::launch::async, writer, station, card));
    for (auto &future : writers)
        future.get();

    // The schema's versions, then per card its row, verdict, tag and interval.
    const std::string entries = std::to_string(SchemaVersion + 30 * 4);
    // Count and highest number are equal and the lowest is 1, which leaves no room for a gap.
    EXPECT_EQ(sql("SELECT count(*), min(sequence), max(sequence) FROM register_chain"), entries + "|1|" + entries + "\n");
    EXPECT_TRUE(Store::open(location())->audit().empty());
}

TEST_P(StoreInterface, AnEmptyStoreIsMigratedOnce)
{
    // A file of zero bytes must be treated like a missing one. The PostgreSQL database is already
    // there and empty.
    if (GetParam() == Backend::Sqlite)
        QFile(QString::fromStdString(location().file.string())).open(QIODevice::WriteOnly); // an empty file
    Store::open(location());
    Store::open(location());
    const std::string version = std::to_string(SchemaVersion);
    // Each version leaves one row, so the count equals the highest version; a second run of the
    // migrations would push the count above it.
    EXPECT_EQ(sql("SELECT count(*), max(version) FROM schema_version"), version + "|" + version + "\n");
    EXPECT_EQ(sql("SELECT count(*) FROM events"), "0\n");
}

TEST_P(StoreInterface, NewerSchemaIsRefusedAndNothingWritten)
{
    Store::open(location())->begin(Card, autocal::EntryKind::Auto, block(0));
    sql("INSERT INTO schema_version (version, applied_utc) VALUES (99, 'later')");
    const auto dump = [&] { return sql("SELECT version FROM schema_version ORDER BY version") + sql("SELECT count(*) FROM events"); };
    const std::string before = dump();
    // For SQLite the bytes are compared as well, which catches a write that the two queries in
    // dump() would not show.
    QByteArray fileBefore;
    if (GetParam() == Backend::Sqlite) {
        QFile file(QString::fromStdString(location().file.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        fileBefore = file.readAll();
    }
    try {
        Store::open(location());
        FAIL() << "a store of schema 99 was opened";
    } catch (const NewerSchemaError &error) {
        EXPECT_NE(std::string(error.what()).find("has schema version 99; this program knows versions up to " + std::to_string(SchemaVersion)), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(dump(), before);
    if (GetParam() == Backend::Sqlite) {
        QFile file(QString::fromStdString(location().file.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), fileBefore);
    }
}

// A card's PCI slot is kept as first seen; another slot is a row of its own and the newest
// wins, and an unknown slot (a simulated card, a step that does not look) changes nothing.
TEST_P(StoreInterface, ACardsSlotIsTheNewestFound)
{
    auto store = Store::open(location());
    const auto slotOf = [&](const CardKey &key) {
        for (const CardInfo &card : store->cards())
            if (card.key == key)
                return card.pciSlot;
        // Differs from the empty string, which means a known card whose slot is unknown.
        return std::string("(no card)");
    };
    struct Step {
        const char *found;
        const char *now;
        const char *slotRows;
    };
    // The last column counts the card_slots rows so far. The first slot is kept in the card's own
    // row, hence 0. Moving to 04 adds a row, and moving back to 03 adds another, because without
    // it 04 would stay the newest.
    const Step steps[] = {
        {"0000:03:00.0", "0000:03:00.0", "0\n"}, // first seen
        {"", "0000:03:00.0", "0\n"},             // not known
        {"0000:03:00.0", "0000:03:00.0", "0\n"}, // the same
        {"0000:04:00.0", "0000:04:00.0", "1\n"}, // moved
        {"", "0000:04:00.0", "1\n"},
        {"0000:03:00.0", "0000:03:00.0", "2\n"}, // back
    };
    CardInfo card = Card;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.found);
        card.pciSlot = step.found;
        store->begin(card, autocal::EntryKind::Load, block(0));
        EXPECT_EQ(slotOf(card.key), step.now);
        EXPECT_EQ(sql("SELECT count(*) FROM card_slots"), step.slotRows);
    }
    // The card's own row still has the first slot, although the card has moved twice since.
    EXPECT_EQ(sql("SELECT pci_slot FROM cards"), "0000:03:00.0\n") << "nothing is updated";
    // An asset can also be found by station and address, and must show the newest slot too.
    EXPECT_EQ(findAsset(*store, "bench-1/E800").card.pciSlot, "0000:03:00.0");

    // First seen without one (an event imported after the card went), then found.
    CardInfo later{{"bench-1", 0x48E8, 0xD800}, "Vantor-8", "", ""};
    store->begin(later, autocal::EntryKind::Load, block(0));
    EXPECT_EQ(slotOf(later.key), "");
    later.pciSlot = "0000:05:00.0";
    store->begin(later, autocal::EntryKind::Load, block(0));
    EXPECT_EQ(slotOf(later.key), "0000:05:00.0");
    EXPECT_TRUE(store->audit().empty());
}

INSTANTIATE_FOR_BOTH_STORES(StoreInterface);
