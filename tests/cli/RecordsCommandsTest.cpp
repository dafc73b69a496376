// calib-cli's commands on the records store, in-process against an SQLite store of the test's
// own, on two simulated cards of this station.
#include "Assets.h"
#include "Cli.h"
#include "History.h"
#include "HistoryFolders.h"
#include "Record.h"
#include "SampleRuns.h"
#include "SimCards.h"
#include "SqliteTampering.h"
#include "TempHistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono;

// Each entry reads device@base:second address. The list command prints both addresses, so the
// exact text expected of it in the last test depends on this string as much as the bases used by
// the tests do.
SIM_CARDS("48F0@E800:E400,48E8@D800:D400");

namespace {

// What a command returned and wrote. The tests below expect status 0 for success, 2 for wrong
// usage or a question that cannot be asked, and 1 for a declined question, audit findings, a
// missing event or an unreachable store.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The station is left empty because these constants are built before SetUp names it. recordRun
// fills it in on its own copy of the card, so use them through recordRun or set the station first.
const records::CardInfo E800{{"", 0x48F0, 0xE800}, "Vantor-16", "", ""};
const records::CardInfo D800{{"", 0x48E8, 0xD800}, "Vantor-8", "", ""};

// A recorded run on +/-10V, days ago, whose channel 0 was found minScaleError off at minimum scale.
std::string runRecord(bool passed, double minScaleError = 0.0002)
{
    // The flag picks the whole sample run, then one error is overwritten, in volts. Giving each
    // run its own value lets a test tell them apart in the drift table: 0.0001 shows there as
    // +0.100 and 0.0015 as +1.500, in millivolts.
    autocal::Record record = passed ? sample::passedRun() : sample::failedRun();
    record.result.channels[0].minScale.asFoundError = minScaleError;
    return autocal::recordJson(record.result, record.info);
}

// Runs commands in-process against a store file under dataHome(). The program and the helpers both
// find that file through KORDEL_RECORDS, so a test can write events with recordRun, run a command
// with cli, and then look at the rows with store() or sqlite().
class RecordsCommands : public TempHistory {
protected:
    void SetUp() override
    {
        // The base class sets up first and tears down last, so the paths built from dataHome()
        // below are valid for as long as the variables point to them.
        TempHistory::SetUp();
        setenv("KORDEL_RECORDS", (dataHome() / "records.sqlite").c_str(), 1);
        setenv("KORDEL_STATION", "bench-1", 1);
        setenv("XDG_CONFIG_HOME", (dataHome() / "config").c_str(), 1);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so a store location or station left set
        // would reach whichever test runs next in this binary.
        unsetenv("KORDEL_RECORDS");
        unsetenv("KORDEL_STATION");
        TempHistory::TearDown();
    }

    // typed: what a person answers, when interactive.
    Outcome cli(const std::vector<std::string> &args, const std::string &typed = {}, bool interactive = false)
    {
        // An empty typed string means end of input at the first question, which is not the same as
        // having no terminal: that is decided by interactive alone, whatever text is waiting here.
        std::istringstream in(typed);
        std::ostringstream out, err;
        cli::Context context{in, out, err};
        context.interactive = interactive;
        const int status = cli::run(args, context);
        return {status, out.str(), err.str()};
    }

    // Each call opens the configured store anew, and the connection ends with the returned
    // pointer. A check made through it therefore reads what a command has stored, not something
    // held over from an earlier connection.
    std::unique_ptr<records::Store> store() { return records::Store::open(records::configuredLocation()); }

    // An automatic run on card, daysAgo, with its record.
    void recordRun(records::CardInfo card, int daysAgo, bool passed, double minScaleError = 0.0002)
    {
        recordRun(card, daysAgo, runRecord(passed, minScaleError));
    }
    void recordRun(records::CardInfo card, int daysAgo, const std::string &recordJson)
    {
        // The card was passed by value, so the station is set on a copy and the shared constants
        // stay as they are.
        card.key.station = records::thisStation();
        auto s = store();
        // An event is begun, settled and then given its record, in that order. Events are numbered
        // per card in the order of these calls, so tests record the oldest run first and can then
        // name them E800:1 and E800:2. The time is set back from now, which keeps due dates
        // relative to the day of the test.
        const auto event = s->begin(card, autocal::EntryKind::Auto, CalImage{}, system_clock::now() - days(daysAgo));
        s->settle(event);
        s->keepRecord(event, recordJson, "%PDF");
    }

    std::string sqlite(const std::string &statement)
    {
        // Reads the file with the separate sqlite3 tool, which must be on the path, so the rows
        // are seen without the program's own code in between. The output keeps its line ends,
        // which is why the expected texts are of the form "2\n".
        QProcess tool;
        tool.start(QStringLiteral("sqlite3"), {QString::fromStdString((dataHome() / "records.sqlite").string()),
                                               QString::fromStdString(statement)});
        EXPECT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return tool.readAllStandardOutput().toStdString();
    }
};

// The UTC date daysFromNow.
std::string date(int daysFromNow)
{
    // Past days are negative: date(-10) is ten days ago. UTC is used because the stored times that
    // it is compared with are UTC as well.
    const std::time_t when = system_clock::to_time_t(system_clock::now() + days(daysFromNow));
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::gmtime(&when));
    return text;
}

} // namespace

TEST(Intervals, ParseAndAddAsACalendarDoes)
{
    struct Case {
        const char *text;
        std::optional<records::Interval> parsed;
        const char *from;
        const char *due;
    };
    // A month that is too short ends the interval on its last day: six months after 31 August is
    // 28 February, and a year after 29 February 2024 is 28 February 2025. Days are counted
    // exactly: from 16 December, 15 days remain in that month, 31 and 28 follow, and 16 more make
    // 90. The refused texts cover zero, a leading zero, a sign, an unknown unit, a missing number
    // and more than ten years.
    for (const Case &c : {Case{"6m", records::Interval{6, 'm'}, "2026-08-31T10:00:00Z", "2027-02-28"},
                          Case{"12m", records::Interval{12, 'm'}, "2024-02-29T00:00:00Z", "2025-02-28"},
                          Case{"1y", records::Interval{1, 'y'}, "2026-12-16T07:01:02Z", "2027-12-16"},
                          Case{"90d", records::Interval{90, 'd'}, "2026-12-16T07:01:02Z", "2027-03-16"},
                          Case{"10y", records::Interval{10, 'y'}, "2026-01-01T00:00:00Z", "2036-01-01"},
                          Case{"0m", std::nullopt, "", ""}, Case{"06m", std::nullopt, "", ""},
                          Case{"11y", std::nullopt, "", ""}, Case{"121m", std::nullopt, "", ""},
                          Case{"6w", std::nullopt, "", ""}, Case{"m", std::nullopt, "", ""},
                          Case{"-6m", std::nullopt, "", ""}}) {
        EXPECT_EQ(records::parseInterval(c.text), c.parsed) << c.text;
        // Here parsed is the expected value, so the refused texts, which have no date to check,
        // stop after the parse.
        if (c.parsed) {
            EXPECT_EQ(records::addInterval(c.from, *c.parsed), c.due) << c.text << " after " << c.from;
        }
    }
}

TEST_F(RecordsCommands, WrongUsageIsRefusedBeforeTheStoreIsWritten)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The tag rules keep a tag apart from the other ways of naming a card or event. A colon
    // separates the event number, as in LAB-7:1, and four hexadecimal digits such as BEEF would
    // read as a base. The 33 letters are one more than the longest tag allowed.
    for (const Case &c : {Case{{"tag", "E800", "LAB 1"}, "LAB 1 is not an asset tag: an asset tag is printable ASCII"},
                          Case{{"tag", "E800", std::string(33, 'A')}, "an asset tag has 1 to 32 characters"},
                          Case{{"tag", "E800", "LAB:1"}, "without spaces, ':' or '/'"},
                          Case{{"tag", "E800", "BEEF"}, "BEEF reads as a card's base"},
                          Case{{"tag", "E800"}, "missing ASSET-TAG"},
                          Case{{"interval", "E800", "13x"}, "13x is not an interval"},
                          Case{{"due", "--within", "soon"}, "--within soon is not a time"},
                          Case{{"drift", "E800"}, "missing --range"},
                          Case{{"drift", "E800", "--range", "+/-11V"}, "unknown range +/-11V"},
                          Case{{"export", "E800:1"}, "missing FOLDER"}}) {
        const Outcome r = cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0] << ' ' << c.args.back();
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
    // SetUp only names the store file and does not create it, so its absence shows that all the
    // refusals above came before the store was opened.
    EXPECT_FALSE(fs::exists(dataHome() / "records.sqlite")) << "nothing was opened";
}

TEST_F(RecordsCommands, AnAssetMovedToAnotherBaseKeepsItsHistory)
{
    // Errors of 0.1 mV and 0.5 mV, both within the limit, recorded under the base that the card
    // has before it moves.
    recordRun(E800, 400, true, 0.0001);
    recordRun(E800, 200, true, 0.0005);
    EXPECT_EQ(cli({"tag", "E800", "LAB-0042"}).status, 0);

    // The card goes into another slot: its tag is refused there until the move is said.
    Outcome r = cli({"tag", "D800", "LAB-0042"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "the asset tag LAB-0042 is on the card E800 (device 48F0) on bench-1; no terminal to "
                                "confirm on, nothing changed (when that card was moved here, add --move)"))
        << r.err;
    r = cli({"tag", "D800", "LAB-0042", "--move"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Moved the asset tag LAB-0042 from the card E800 (device 48F0) on bench-1")) << r.out;
    recordRun(D800, 10, false, 0.0015);

    r = cli({"drift", "LAB-0042", "--range", "+/-10V"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "LAB-0042, D800 (device 48E8) on bench-1")) << r.out;
    const auto e1 = r.out.find("E800:1"), e2 = r.out.find("E800:2"), d1 = r.out.find("D800:1");
    // This one check covers all three positions. A text that is not found gives the largest
    // size_t, so once d1 is known to be found, e1 < e2 < d1 can hold only if the other two were
    // found too.
    ASSERT_NE(d1, std::string::npos) << r.out;
    EXPECT_TRUE(e1 < e2 && e2 < d1) << "the slot's events before the move's, oldest first:\n" << r.out;
    EXPECT_TRUE(contains(r.out, "+0.100")) << r.out;
    EXPECT_TRUE(contains(r.out, "+1.500 *")) << "beyond the limit of 1.2 mV:\n" << r.out;

    r = cli({"due", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonArray due = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_EQ(due.size(), 1) << "one asset, where it is now:\n" << r.out;
    EXPECT_EQ(due[0]["asset_tag"].toString(), "LAB-0042");
    EXPECT_EQ(due[0]["base"].toString(), "D800");
    EXPECT_EQ(due[0]["last_verdict"].toString(), "fail");
    EXPECT_EQ(due[0]["last_pass_utc"].toString().left(10).toStdString(), date(-200))
        << "the last pass, made in the other slot";
    // The failed run sets the due date to its own day. Without it, the pass 200 days ago would
    // give a date twelve months later, still some 165 days ahead, and the card would not be
    // overdue.
    EXPECT_EQ(due[0]["due"].toString().toStdString(), date(-10)) << "failed since, in this slot: due now";
    EXPECT_TRUE(due[0]["overdue"].toBool());
    EXPECT_EQ(sqlite("SELECT count(*) FROM card_tags"), "2\n") << "each assignment a row of its own";
}

// A card's tag is replaced, and a tag on another card moved, only when the operator says yes:
// asked on a terminal, --yes and --move without one.
TEST_F(RecordsCommands, ATagIsReplacedOrMovedOnlyWithTheOperatorsYes)
{
    ASSERT_EQ(cli({"tag", "E800", "LAB-0001"}).status, 0);
    // Looks the tag up through a fresh store each time, so the check rests on what was stored and
    // not on what the command printed.
    const auto tagOf = [&](const std::string &base) { return records::findAsset(*store(), base).tag; };
    const std::string replace = "Replace tag LAB-0001 of card E800 with LAB-0009? [y/N] ";
    struct Case {
        std::vector<std::string> args;
        std::string typed;
        bool interactive;
        int status;
        std::string says; // on standard output, or standard error when status is 2
        std::string tagAfter;
    };
    // The cases run in order on one store, and each starts from the tag that the one before left.
    // The last one can go back to LAB-0001 only because the "Y" before it set LAB-0009. A waiting
    // "y" does not count without a terminal, and end of input counts as no.
    for (const Case &c :
         {Case{{"tag", "E800", "LAB-0009"}, "y\n", false, 2,
               "calib-cli tag: the card at E800 has the asset tag LAB-0001; no terminal to confirm on, nothing changed "
               "(add --yes to replace it with LAB-0009)",
               "LAB-0001"},
          Case{{"tag", "E800", "LAB-0009"}, "n\n", true, 1, replace + "Nothing changed.\n", "LAB-0001"},
          Case{{"tag", "E800", "LAB-0009"}, "", true, 1, replace + "Nothing changed.\n", "LAB-0001"},
          Case{{"tag", "E800", "LAB-0001"}, "", true, 0, "The card at E800 has the asset tag LAB-0001 already.\n",
               "LAB-0001"},
          Case{{"tag", "E800", "LAB-0009"}, "Y\n", true, 0,
               replace + "The card at E800 has the asset tag LAB-0009 (it was LAB-0001).\n", "LAB-0009"},
          Case{{"tag", "E800", "LAB-0001", "--yes"}, "", false, 0,
               "The card at E800 has the asset tag LAB-0001 (it was LAB-0009).\n", "LAB-0001"}}) {
        SCOPED_TRACE(c.args[2] + " typed " + c.typed);
        const Outcome r = cli(c.args, c.typed, c.interactive);
        EXPECT_EQ(r.status, c.status) << r.err;
        // The whole text is compared, not a part of it, so a question asked twice or an extra line
        // fails. With status 2 the message goes to standard error and ends with the pointer to the
        // help.
        EXPECT_EQ(c.status == 2 ? r.err : r.out, c.status == 2 ? c.says + "; see 'calib-cli tag --help'\n" : c.says);
        EXPECT_EQ(tagOf("E800"), c.tagAfter);
    }

    // Both at once: the tag is on E800 and D800 has its own; each question asked once.
    ASSERT_EQ(cli({"tag", "D800", "LAB-0002"}).status, 0);
    // The move is asked about first, then the replacement. Yes to the first and no to the second
    // must leave both cards as they were, so nothing may be stored until both are answered. Typed
    // answers are not echoed, hence the two questions on one line.
    Outcome r = cli({"tag", "D800", "LAB-0001"}, "y\nn\n", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Move tag LAB-0001 from card E800 (device 48F0) on bench-1 to card D800? Its history goes with "
                     "it. [y/N] Replace tag LAB-0002 of card D800 with LAB-0001? [y/N] Nothing changed.\n");
    EXPECT_EQ(tagOf("D800"), "LAB-0002");
    // --move answers only the question about the move. Replacing the card's own tag is a separate
    // decision and is still asked, so a single "y" is enough here.
    r = cli({"tag", "D800", "LAB-0001", "--move"}, "y\n", true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Replace tag LAB-0002 of card D800 with LAB-0001? [y/N] Moved the asset tag LAB-0001 from the "
                     "card E800 (device 48F0) on bench-1 to the card at D800; its history goes with it.\n");
    EXPECT_EQ(tagOf("D800"), "LAB-0001");
}

TEST_F(RecordsCommands, DueListsEveryCardByDateWithOverdueMarked)
{
    recordRun(E800, 400, true); // 12 months after 400 days ago: overdue
    recordRun(D800, 30, true);
    // Set twice so that the later interval is seen to win: the D800 row below is expected six
    // months after its pass, not three, while the first row stays in the table.
    EXPECT_EQ(cli({"interval", "D800", "3m"}).status, 0);
    EXPECT_EQ(cli({"interval", "D800", "6m"}).status, 0);
    EXPECT_EQ(sqlite("SELECT calibration_interval FROM card_intervals ORDER BY interval_id"), "3m\n6m\n")
        << "an interval set again is a new row";
    records::CardInfo never{{"bench-2", 0x48F0, 0xC800}, "Vantor-16", "", ""};
    // The event is begun but never settled and has no record, so the card is known to the store
    // without any calibration and is expected as due now with "never".
    store()->begin(never, autocal::EntryKind::Load, CalImage{}); // another station's card, never calibrated
    // Passed a month ago, failed since: due now, whatever its interval says.
    const records::CardInfo failing{{"", 0x48F0, 0xB800}, "Vantor-16", "", ""};
    recordRun(failing, 30, true);
    recordRun(failing, 10, false);
    {
        // A run since whose record decides nothing changes nothing.
        auto s = store();
        records::CardInfo here = failing;
        here.key.station = records::thisStation();
        const auto event = s->begin(here, autocal::EntryKind::Verify, CalImage{}, system_clock::now() - days(5));
        s->settle(event);
        // The store takes the text as it is, so the damage shows only when it is read. The run is
        // listed as the latest, "unreadable", while the failure of ten days ago still decides the
        // due date.
        s->keepRecord(event, "{ damaged", "%PDF");
    }

    Outcome r = cli({"due"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 96u) << line;
        rows.push_back(line);
    }
    // A heading and four cards. The card never calibrated comes first, then E800, whose date
    // passed about 35 days ago, then B800, due since its failure ten days ago, and last D800, due
    // in about five months.
    ASSERT_EQ(rows.size(), 5u) << r.out;
    EXPECT_TRUE(contains(rows[1], "now        never") && contains(rows[1], "C800") && contains(rows[1], "bench-2"))
        << rows[1];
    EXPECT_TRUE(contains(rows[2], "OVERDUE") && contains(rows[2], "E800") && contains(rows[2], "pass " + date(-400)))
        << rows[2];
    EXPECT_TRUE(rows[3].rfind("now        OVERDUE", 0) == 0 && contains(rows[3], "B800") &&
                contains(rows[3], "unreadable " + date(-5)))
        << rows[3];
    EXPECT_TRUE(rows[4].rfind(records::addInterval(date(-30), {6, 'm'}) + " ", 0) == 0 && contains(rows[4], "Vantor-8") &&
                contains(rows[4], "D800") && !contains(rows[4], "OVERDUE"))
        << rows[4];

    // The limit cuts off only dates further ahead than 30 days. Cards that are overdue or due now
    // stay in the list, however old their dates are.
    r = cli({"due", "--within", "30d"});
    EXPECT_FALSE(contains(r.out, "D800")) << "due in five months:\n" << r.out;
    EXPECT_TRUE(contains(r.out, "E800") && contains(r.out, "C800") && contains(r.out, "B800")) << r.out;
    r = cli({"due", "--json"});
    const QJsonArray due = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_EQ(due.size(), 4) << r.out;
    // The JSON array has no heading, so B800 is at index 2 here and in rows[3] of the text above.
    EXPECT_EQ(due[2]["base"].toString(), "B800");
    EXPECT_EQ(due[2]["due"].toString().toStdString(), date(-10));
    EXPECT_TRUE(due[2]["overdue"].toBool());

    r = cli({"list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "BASE: E800:E400:16  Vantor-16  due " + records::addInterval(date(-400), {12, 'm'}) +
                                    " overdue (from the full traceable pass of " + date(-400) + ")\n"))
        << r.out;
}

// Only a full traceable pass renews the due date: passes on some channels, with an unregistered
// meter, an overdue one or a default accuracy are listed as such and leave the date where the
// full pass put it, and due and list name that pass; a failed partial run makes the card due now.
TEST_F(RecordsCommands, DueComesFromTheLastFullTraceablePass)
{
    // Each variant starts from a fresh passing run, so a case differs from a full traceable pass
    // only by what its change does.
    const auto json = [](const std::function<void(autocal::Record &)> &change) {
        autocal::Record record = sample::passedRun();
        change(record);
        return autocal::recordJson(record.result, record.info);
    };
    const auto unregistered = [](autocal::Record &r) {
        r.result.meterStanding = autocal::MeterStanding{"OTHER9", std::nullopt, false, false};
    };
    const auto overdue = [](autocal::Record &r) {
        r.result.meterStanding->overdue = true;
        r.result.meterStanding->traceable = false;
    };
    // Only the first budget is altered. One step judged with a default accuracy is enough to make
    // the whole run not traceable.
    const auto defaultAccuracy = [](autocal::Record &r) {
        r.result.budgets[0].accuracy = "VOLT:10=100+20 (default: SN SIM0001 has no accuracy for this range)";
    };
    const auto partial = [](autocal::Record &r) { r = sample::partialRun(); };
    // The one full traceable pass, and the only run here that may set the date. The expected due
    // date is worked out once from it and must stay the same through all the cases.
    recordRun(E800, 100, true);
    const std::string due = records::addInterval(date(-100), records::DefaultInterval);
    const std::string from = "(from the full traceable pass of " + date(-100) + ")";
    const struct {
        const char *name;
        std::function<void(autocal::Record &)> change;
        std::string word; // its traceability
    } cases[] = {
        {"channels 0-2 of 16", partial, "partial"},
        {"an unregistered meter", unregistered, "not traceable"},
        {"an overdue meter allowed", overdue, "not traceable"},
        {"a default accuracy on one step", defaultAccuracy, "not traceable"},
        {"partial with an unregistered meter",
         [&](autocal::Record &r) {
             // The order matters: partial replaces the whole record, so the meter's standing has
             // to be changed after it or the change would be lost.
             partial(r);
             unregistered(r);
         },
         "partial, not traceable"},
    };
    // The runs pile up on the same card at 90, 80, 70, 60 and 50 days ago. Each is thus the latest
    // when its case is checked, and newer than the full pass, which it must not replace as the
    // source of the due date.
    int daysAgo = 90;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recordRun(E800, daysAgo, json(c.change));
        Outcome r = cli({"due"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(contains(r.out, "FROM PASS")) << r.out;
        EXPECT_TRUE(contains(r.out, due + "         " + date(-100) + " -")) << r.out;
        EXPECT_TRUE(contains(r.out, "pass (" + c.word + ") " + date(-daysAgo))) << r.out;
        r = cli({"list"});
        EXPECT_TRUE(contains(r.out, "  due " + due + " " + from + "\n")) << r.out;
        r = cli({"due", "--json"});
        const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
        ASSERT_EQ(list.size(), 1) << r.out;
        EXPECT_EQ(list[0]["due"].toString().toStdString(), due);
        EXPECT_EQ(list[0]["last_pass_utc"].toString().left(10).toStdString(), date(-100));
        EXPECT_EQ(list[0]["last_traceability"].toString().toStdString(), c.word);
        daysAgo -= 10;
    }

    // A partial run that fails makes the card due now, as any failed run does.
    autocal::Record failed = sample::failedRun();
    failed.result.spec.channels = {5};
    // The results are cut down to the one channel named in the spec, so that both agree. The
    // braces copy the channel into a list before the vector is overwritten, so reading from the
    // vector being assigned is well defined.
    failed.result.channels = {failed.result.channels[5]};
    recordRun(E800, 5, autocal::recordJson(failed.result, failed.info));
    const Outcome r = cli({"list"});
    EXPECT_TRUE(contains(r.out, "  due now (fail " + date(-5) + ")\n")) << r.out;
}

TEST_F(RecordsCommands, HistoryFoldersAreImportedBeforeACommandShowsAnything)
{
    const auto entry = autocal::beginEntry({0x48F0, 0xE800}, autocal::EntryKind::Auto, CalImage{});
    autocal::settleEntry(entry);
    // The stream is a temporary that closes at the end of this statement, so the record is
    // complete on disk before the command looks for it. Nothing here goes through the store: the
    // due row below can come only from the import.
    std::ofstream(entry.folder / "record.json") << runRecord(true);
    const Outcome r = cli({"due", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonArray due = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_EQ(due.size(), 1) << r.out;
    EXPECT_EQ(due[0]["last_verdict"].toString(), "pass");
    EXPECT_EQ(due[0]["station"].toString(), "bench-1");
    EXPECT_EQ(due[0]["model"].toString(), "Vantor-16") << "a history folder does not say, the device does";
}

TEST_F(RecordsCommands, AuditNamesTheEventChangedBehindTheProgramsBack)
{
    recordRun(E800, 20, true);
    recordRun(E800, 10, true);
    Outcome r = cli({"audit"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "Audit: every card's chain and the register hold.")) << r.out;

    // Changes one value in the file without going through the store. Each run has written three
    // rows, for begin, settle and record, so the second event's begin row is row 4 in the finding
    // below. The same change gives two findings, one in the card's chain and one in the register.
    changeSqliteStore((dataHome() / "records.sqlite").string(),
                      "UPDATE events SET time_utc = '2020-01-01T00:00:00Z' WHERE event = 2 AND step = 'begin'");
    r = cli({"audit"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "E800:2: card E800 (device 48F0) on bench-1: row 4 (event 2, begin) was changed")) << r.out;
    // The register's verdict of that event no longer matches its begin row either.
    EXPECT_TRUE(contains(r.out, "register: card E800 (device 48F0) on bench-1: verdicts row card_id 1, event 2 is not what "
                                "its record says: time ")) << r.out;
    EXPECT_FALSE(contains(r.out, "E800:1:")) << r.out;
    EXPECT_TRUE(contains(r.out, "Audit: 2 findings in every card's chain and the register.")) << r.out;
    // The simulated card at D800 is present on the station, but no run was recorded for it, so the
    // audit has no chain to check and must say so by its status instead of reporting success.
    EXPECT_EQ(cli({"audit", "D800"}).status, 1) << "D800 has no card in the store";
}

TEST_F(RecordsCommands, ExportWritesTheEventAsAHistoryFolder)
{
    recordRun(E800, 5, true);
    EXPECT_EQ(cli({"tag", "E800", "LAB-7"}).status, 0);
    const fs::path folder = dataHome() / "out";
    fs::create_directory(folder);
    Outcome r = cli({"export", "LAB-7:1", folder.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The folder was empty before the export, so the first entry found is the exported event. The
    // status is asserted beforehand because an iterator over a folder that is still empty must not
    // be dereferenced.
    const auto entry = autocal::entryFromFolder(fs::directory_iterator(folder)->path());
    ASSERT_TRUE(entry);
    EXPECT_EQ(autocal::readRecord(entry->folder / "record.json").result.verdict, autocal::Verdict::Pass);
    // Only one run was recorded, and giving the card a tag does not count as an event, so number 2
    // does not exist. The command line itself is well formed, hence status 1 and not 2.
    r = cli({"export", "E800:2", folder.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "has no event 2")) << r.err;
}

TEST_F(RecordsCommands, AStoreThatCannotBeReachedIsOneLine)
{
    // A port on this machine where no server is expected, so the connection is refused without
    // depending on a network. TearDown clears the variable again.
    setenv("KORDEL_RECORDS", "postgresql://kordel@127.0.0.1:1/records", 1);
    for (const std::string command : {"due", "audit"}) {
        const Outcome r = cli({command});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_TRUE(r.err.rfind("calib-cli " + command + ": The records store postgresql://kordel@127.0.0.1:1/records", 0) == 0)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // list finds the cards on the station and needs the store only for due dates. The failure
    // therefore goes to standard error, while standard output keeps its exact lines without the
    // due part and the status stays 0.
    const Outcome list = cli({"list"});
    EXPECT_EQ(list.status, 0) << "the cards are there all the same";
    EXPECT_EQ(list.out, "BASE: E800:E400:16  Vantor-16\nBASE: D800:D400:8  Vantor-8\n");
    EXPECT_TRUE(contains(list.err, "calib-cli list: no due dates: The records store")) << list.err;
}
