/*
 * Drives the restore, history and report commands in-process against a simulated card and a
 * temporary calibration history, checking exit status, printed text, the block on the card and the
 * events on disk. The tests build history through the autocal entry functions: an entry is begun
 * with the block found, the card is written, the block left is kept, and the entry is settled. The
 * fixture then calls a command with string streams in place of the terminal. Card contents and
 * history are shared state, so many tests write the card directly between steps to make sure that
 * the next command has a difference to act on.
 */
#include "HistoryCommands.h"
#include "SimCards.h"

#include "CalImageFile.h"
#include "CalRegisters.h"
#include "Assets.h"
#include "History.h"
#include "PdfText.h"
#include "Record.h"
#include "TempHistory.h"

#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

// The device and the two bases here have to agree with Card and Key below, because the tests write
// through Card and look events up under Key.
SIM_CARDS("48F0@E800:E400");

namespace {

const CalRegisters Card{0xE800, 0xE400};
const cardmodel::CardKey Key{0x48F0, 0xE800};

// Fills the first 0xE0 bytes with 100 to 131, repeating every 32 bytes, and leaves the rest zero.
// Neighbouring bytes differ, so a trim read from the wrong offset gives a different number. The
// byte at 5 * 32 + 3 * 2 + 1 = 167 holds 100 + 7 = 107, for example, which is a full-scale field
// of 61440 + 16 * (255 - 107) = 63808.
CalImage factoryLike()
{
    CalImage block{};
    for (int i = 0; i < 0xE0; ++i)
        block[i] = static_cast<uint8_t>(100 + i % 32);
    return block;
}

// factoryLike with channel 3's +/-10V full-scale trim and channel 2's range register changed.
CalImage detuned()
{
    CalImage block = factoryLike();
    block[5 * 32 + 3 * 2 + 1] = 140; // full-scale field 61440 + 16 * (255 - 140) = 63280
    // Range registers sit at 0xF0 plus the channel, so this one is channel 2's. It goes from 0,
    // shown as 0-5V, to 5, shown as +/-10V.
    block[0xF2] = 5;
    return block;
}

// What one command call produced, with its two output streams kept apart so that a test can tell a
// result from a complaint.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Gives each test a fresh starting block on the card and wraps the commands so that input, output
// and the presence of a terminal are all under the test's control.
class Commands : public TempHistory {
protected:
    void SetUp() override
    {
        TempHistory::SetUp();
        // Tests leave different blocks on the card, so the known one is written again before each
        // of them.
        Card.WriteBlock(factoryLike());
    }

    // Acts as if at a terminal unless told otherwise, unlike run(), because restore asks before it
    // writes. An empty typed string is end of input at that question.
    Outcome restore(const std::vector<std::string> &args, const std::string &typed = "", bool interactive = true)
    {
        return run(cli::restoreCommand, args, typed, interactive);
    }
    Outcome history(const std::vector<std::string> &args) { return run(cli::historyCommand, args); }
    Outcome report(const std::vector<std::string> &args) { return run(cli::reportCommand, args); }
    Outcome run(int (*command)(const std::vector<std::string> &, cli::Context &), const std::vector<std::string> &args,
                const std::string &typed = "", bool interactive = false)
    {
        std::istringstream in(typed);
        std::ostringstream out, err;
        cli::Context context{in, out, err};
        context.interactive = interactive;
        const int status = command(args, context);
        return {status, out.str(), err.str()};
    }
    // As a load or a bad calibration leaves it: the old block in the history, the new on the card.
    autocal::HistoryEntry change(autocal::EntryKind kind, const CalImage &to)
    {
        // The card has to be read before the write below, as this is the block that a later
        // restore --last brings back.
        const auto entry = autocal::beginEntry(Key, kind, Card.ReadBlock());
        Card.WriteBlock(to);
        autocal::keepAsLeft(entry, to);
        autocal::settleEntry(entry);
        return entry;
    }
};

// Both lines read from the block now on the card to the block restored, here from detuned() to
// factoryLike(). That is why the factory values stand on the right.
const char *const TrimLine = "  channel 3, +/-10V, full-scale trim: 63280 -> 63808\n";
const char *const RangeLine = "  channel 2, range register: +/-10V -> 0-5V\n";

} // namespace

TEST_F(Commands, RestoreLastShowsTheChangesAndUndoesTheNewestChange)
{
    change(autocal::EntryKind::Auto, detuned());
    const auto r = restore({"E800", "--last"}, "y\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, std::string("2 changes (now -> restored):\n") + TrimLine + RangeLine)) << r.out;
    EXPECT_TRUE(contains(r.out, "Write these changes to the card? [y/N]")) << r.out;
    EXPECT_EQ(Card.ReadBlock(), factoryLike());

    // The block it replaced is the newest event now, so --last again undoes the restore.
    const auto entries = autocal::listEntries(Key);
    // One event from change() and one that the restore made for the block it replaced. The test
    // stops here on any other count, since the lines below index into the list.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, autocal::EntryKind::Restore);
    EXPECT_EQ(autocal::readAsFound(entries[0]), detuned());
    EXPECT_EQ(autocal::readAsLeft(entries[0]), factoryLike());
    EXPECT_TRUE(contains(r.out, entries[0].folder.string())) << r.out;

    // The card is named by its other base this time, and --yes takes the place of the typed
    // answer.
    EXPECT_EQ(restore({"E400", "--last", "--yes"}).status, 0);
    EXPECT_EQ(Card.ReadBlock(), detuned());
}

TEST_F(Commands, RestoreLastPassesOverEventsThatChangedNothing)
{
    change(autocal::EntryKind::Load, detuned());
    // This event's found block is the one still on the card, so restoring it would change nothing.
    // --last has to go on to the older load event.
    autocal::settleEntry(autocal::beginEntry(Key, autocal::EntryKind::Verify, Card.ReadBlock())); // newer, wrote nothing
    const auto r = restore({"E800", "--last", "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "the block found by the load event of")) << r.out;
    EXPECT_EQ(Card.ReadBlock(), factoryLike());
}

TEST_F(Commands, NothingIsWrittenUnlessConfirmed)
{
    change(autocal::EntryKind::Auto, detuned());
    struct Case {
        std::string typed;
        bool interactive;
        int status;
        const char *message;
    };
    // Only an explicit yes counts: an empty line, end of input and a longer phrase all decline
    // with status 1. Without a terminal even a typed y is not accepted, and the status is 2. No
    // case writes, so all of them start from the same card and history.
    for (const Case &c : {Case{"n\n", true, 1, "Nothing written."}, Case{"\n", true, 1, "Nothing written."},
                          Case{"", true, 1, "Nothing written."}, Case{"yes please\n", true, 1, "Nothing written."},
                          Case{"y\n", false, 2, "no terminal to confirm on; nothing written"}}) {
        SCOPED_TRACE(c.typed);
        const auto r = restore({"E800", "--last"}, c.typed, c.interactive);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(contains(r.out + r.err, c.message)) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, TrimLine)) << "the differences are shown first";
        EXPECT_EQ(Card.ReadBlock(), detuned());
        EXPECT_EQ(autocal::listEntries(Key).size(), 1u) << "no backup without a write";
    }
}

TEST_F(Commands, RestoreFromAnEventFolderOrAnImageFile)
{
    const auto calibration = change(autocal::EntryKind::Auto, detuned()); // left detuned()
    // Puts back the block found, so that restoring the block left is a real change and the two
    // cannot be confused.
    Card.WriteBlock(factoryLike());

    auto r = restore({"E800", calibration.folder.string(), "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "the block left by the auto event of " + calibration.timeUtc)) << r.out;
    EXPECT_EQ(Card.ReadBlock(), detuned());

    const fs::path file = dataHome() / "saved.bin";
    SaveCalImage(QString::fromStdString(file.string()), factoryLike());
    r = restore({"E800", file.string(), "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Card.ReadBlock(), factoryLike());

    const size_t events = autocal::listEntries(Key).size();
    // Neither --yes nor a terminal is given, yet the status is 0: with no difference there is
    // nothing to confirm, and no event is added.
    r = restore({"E800", file.string()}, "", false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "The card holds this block already; nothing to write.")) << r.out;
    EXPECT_EQ(autocal::listEntries(Key).size(), events);
}

TEST_F(Commands, RestoreRefusesBadArgumentsWithOneLine)
{
    const fs::path shortFile = dataHome() / "short.bin";
    std::ofstream(shortFile) << "abc";
    fs::create_directory(dataHome() / "plain");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 2 is for a command line that is wrong in itself, status 1 for a well-formed one that
    // cannot be carried out, such as a base with no card or a file of three bytes. The history is
    // empty here, which is why --last finds nothing to undo.
    const std::vector<Case> cases{
        {{}, 2, "calib-cli restore: missing BASE and FILE, FOLDER or --last; see 'calib-cli restore --help'"},
        {{"E800"}, 2, "missing FILE, FOLDER or --last"},
        {{"E800", "a.bin", "--last"}, 2, "unexpected argument a.bin"},
        {{"E800", "--lats"}, 2, "unknown option --lats"},
        {{"E8G0", "--last"}, 2, "E8G0 is not a hexadecimal base"},
        {{"E000", "--last"}, 1, "calib-cli restore: no card at E000\n"},
        {{"E800", "--last"}, 1, "nothing to undo"},
        {{"E800", (dataHome() / "missing.bin").string()}, 1, "missing.bin"},
        {{"E800", shortFile.string()}, 1, "short.bin"},
        {{"E800", (dataHome() / "plain").string()}, 1, "is not a folder of a calibration history"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // A yes is waiting on the input, so a block left unchanged shows that the command refused
        // before writing, not that the confirmation was missing.
        const auto r = restore(c.args, "y\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(Card.ReadBlock(), factoryLike());
    }
    EXPECT_TRUE(autocal::listEntries(Key).empty());
}

TEST_F(Commands, HistoryListsEventsNewestFirstWithRangeAndVerdict)
{
    auto r = history({"E800"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "No calibration history for the card at E800")) << r.out;

    using namespace std::chrono;
    const auto day = sys_days{2026y / 12 / 16};
    // Explicit times make the printed dates predictable. The entries are begun in the order the
    // listing should reverse, whatever their times say.
    autocal::settleEntry(autocal::beginEntry(Key, autocal::EntryKind::Load, factoryLike(), day + 8h));
    const auto calibration = autocal::beginEntry(Key, autocal::EntryKind::Auto, factoryLike(), day + 9h);
    autocal::settleEntry(calibration);
    autocal::RunResult run;
    run.spec.range = 6;
    run.verdict = autocal::Verdict::Fail;
    std::ofstream(calibration.folder / "record.json") << autocal::recordJson(run, {"Ada", "1.0.0", "Vantor-16"});
    const auto damaged = autocal::beginEntry(Key, autocal::EntryKind::Verify, factoryLike(), day + 10h);
    autocal::settleEntry(damaged);
    // Not valid JSON, so the range shows as ? and the verdict as unreadable. An event with no
    // record at all shows - for its range instead.
    std::ofstream(damaged.folder / "record.json") << "{";
    // Dated 07:00 but begun after the 10:00 event, it is expected between the 11:00 and 10:00
    // rows: the order of the listing follows the order of creation, not the clock.
    const auto cutOff = autocal::beginEntry(Key, autocal::EntryKind::Auto, factoryLike(), day + 7h); // clock set back
    // This entry is not settled, and its marker is overwritten with details of a run that is no
    // longer going, so the listing calls it interrupted.
    std::ofstream(cutOff.folder / "in-progress") << "pid 1\nstart 1\nboot gone\n";
    const auto newer = autocal::beginEntry(Key, autocal::EntryKind::Auto, factoryLike(), day + 11h);
    autocal::settleEntry(newer);
    // One format above the newest known. The listing then reports a newer program instead of
    // calling the record unreadable.
    std::ofstream(newer.folder / "record.json") << "{\"format\": " << autocal::RecordFormat + 1 << ", \"news\": 1}";
    const auto unrecorded = autocal::beginEntry(Key, autocal::EntryKind::Auto, factoryLike(), day + 12h);
    autocal::settleEntry(unrecorded);

    r = history({"E400"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(std::regex_replace(line, std::regex(" +"), " "));
    ASSERT_EQ(rows.size(), 7u) << r.out;
    EXPECT_EQ(rows[0], "DATE (UTC) KIND RANGE VERDICT CERTIFICATE FOLDER");
    EXPECT_EQ(rows[1], "2026-12-16T12:00:00Z auto - record missing - " + unrecorded.folder.string());
    EXPECT_EQ(rows[2], "2026-12-16T11:00:00Z auto ? made by a newer program - " + newer.folder.string());
    EXPECT_EQ(rows[3], "2026-12-16T07:00:00Z auto - interrupted - " + cutOff.folder.string());
    EXPECT_EQ(rows[4], "2026-12-16T10:00:00Z verify ? unreadable - " + damaged.folder.string());
    EXPECT_EQ(rows[5], "2026-12-16T09:00:00Z auto 4-20mA fail draft " + calibration.folder.string());
    // A load event without a record shows plain dashes, while the auto event without one in the
    // first row is reported as record missing.
    EXPECT_TRUE(contains(rows[6], "2026-12-16T08:00:00Z load - - - ")) << rows[6];
    // The next command on the card says first that a run was cut off (here the card differs
    // from what that run found).
    EXPECT_EQ(r.err, "");
    // Up to here the card held the block the interrupted run had found, and the listing above
    // printed no warning.
    Card.WriteBlock(detuned());
    r = history({"E800"});
    EXPECT_EQ(r.err, "calib-cli: The automatic calibration of card E800 started 2026-12-16 07:00 UTC was "
                     "interrupted; the card may hold a partly written calibration. Restore the block it found: "
                     "calib-cli restore E800 --last\n");

    r = history({"E800", "extra"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "unexpected argument extra")) << r.err;
}

TEST_F(Commands, AnotherCardsEventIsRestoredOnlyWhenAskedFor)
{
    // Only the history knows this card; the simulated one has another device and base. No left
    // block is kept, so the restore below uses the block found, detuned().
    const autocal::HistoryEntry other = autocal::beginEntry({0x48E8, 0xD800}, autocal::EntryKind::Load, detuned());
    autocal::settleEntry(other);

    // Typing y is not enough to accept another card's block; the option has to be given as well.
    auto r = restore({"E800", other.folder.string()}, "y\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "is an event of the Vantor-8 at D800 (device 48E8), not of this card; add "
                                "--from-other-card")) << r.err;
    EXPECT_EQ(Card.ReadBlock(), factoryLike());

    r = restore({"E800", other.folder.string(), "--from-other-card"}, "y\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "(from the history of the Vantor-8 at D800 (device 48E8), another card) onto the card "
                                "at E800")) << r.out;
    EXPECT_EQ(Card.ReadBlock(), detuned());
}

TEST_F(Commands, RestoreLastPassesOverADamagedBlockSayingSo)
{
    change(autocal::EntryKind::Load, detuned());
    const auto damaged = change(autocal::EntryKind::Load, factoryLike());
    // Damages the newest event's found block, leaving the older load event, which found
    // factoryLike(), as the one to restore from.
    std::ofstream(damaged.folder / "as-found.bin", std::ios::trunc) << "short";
    // Without this the card would already hold factoryLike(), and the older event would have
    // nothing to change.
    Card.WriteBlock(detuned());

    const auto r = restore({"E800", "--last", "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole error text is compared: the damaged file is named once, and the restore still
    // succeeds with status 0.
    EXPECT_EQ(r.err, "calib-cli restore: " + (damaged.folder / "as-found.bin").string() +
                         " is not a 256-byte calibration block; passed over\n");
    EXPECT_EQ(Card.ReadBlock(), factoryLike());
}

TEST_F(Commands, ReportRendersTheCertificateAgain)
{
    const auto entry = autocal::beginEntry(Key, autocal::EntryKind::Auto, factoryLike());
    autocal::settleEntry(entry);
    autocal::RunResult run;
    run.spec.cardBase = 0xE800;
    run.spec.calBase = 0xE400;
    run.spec.deviceId = 0x48F0;
    run.spec.range = 5;
    run.spec.channels = {0, 1};
    run.channels = {{0, {0.01, 1024, 0.0001}, {0.02, 64000, 0.0002}, autocal::Verdict::Pass, ""},
                    {1, {0.01, 1040, 0.0001}, {0.02, 64016, 0.0002}, autocal::Verdict::Pass, ""}};
    run.verdict = autocal::Verdict::Pass;
    run.limit.value = 0.0012;
    std::ofstream(entry.folder / "record.json") << autocal::recordJson(run, {"Ada", "1.0.0", "Vantor-16"});

    auto r = report({entry.folder.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // With no -o the copy goes into the event's folder, named after the current UTC day.
    const fs::path copy = entry.folder / ("certificate-copy-" + records::todayUtc() + ".pdf");
    EXPECT_TRUE(fs::file_size(copy) > 1000);
    EXPECT_TRUE(contains(r.out, copy.string())) << r.out;

    const fs::path elsewhere = dataHome() / "copy.pdf";
    // The record file itself is accepted as well as its folder, and -o sends the PDF elsewhere.
    r = report({(entry.folder / "record.json").string(), "-o", elsewhere.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::file_size(elsewhere) > 1000);

    // Valid JSON of a known format but without the other fields, so the failure comes from
    // checking the content, not from parsing.
    std::ofstream(entry.folder / "record.json") << "{\"format\": 1}";
    r = report({entry.folder.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "record.json: missing field")) << r.err;
    r = report({(dataHome() / "none.json").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "Cannot open file")) << r.err;
    r = report({});
    EXPECT_EQ(r.status, 2);
}

// A record an earlier version wrote (format 1): reported with its event's certificate number,
// and its event restored from like any other.
TEST_F(Commands, FormatOneRecordIsReportedAndRestoredFrom)
{
    CalImage left = factoryLike();
    // Flips one bit, turning byte 3 from 103 into 119, so that the final comparison can tell the
    // block left from the block found, which the card already holds.
    left[3] ^= 0x10;
    const auto entry = autocal::beginEntry(Key, autocal::EntryKind::Auto, factoryLike());
    autocal::keepAsLeft(entry, left);
    autocal::settleEntry(entry);
    // Found in the store by its folder, as a record of format 1 names no certificate.
    std::ifstream fixture(fs::path(RECORD_DATA_DIR) / "record-format1.json");
    std::ofstream(entry.folder / "record.json") << fixture.rdbuf();

    const auto r = report({entry.folder.string(), "-o", (dataHome() / "old.pdf").string()});
    // Stops the test on failure, because the PDF read next would not be there.
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = squeezed(pdfText(dataHome() / "old.pdf"));
    EXPECT_TRUE(contains(text, "Certificate No. " + autocal::certificateNumber(entry))) << text;
    EXPECT_TRUE(contains(text, "(set for this run)")) << text;
    EXPECT_TRUE(contains(text, "Decision rule: simple acceptance")) << text;

    // With --yes the restore goes ahead even though there is no terminal.
    EXPECT_EQ(restore({"E800", entry.folder.string(), "--yes"}, "", false).status, 0);
    EXPECT_EQ(Card.ReadBlock(), left);
}
