// calib-cli standards as a user meets it: what is added is listed and shown as typed, and every
// mistake is one line with its exit status, the registry unchanged.
#include "StandardsCommands.h"
#include "StandardsFile.h"
#include "TempHistory.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Both streams are captured apart from each other, so a test can demand that a refusal writes its
// line to err and leaves out empty.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Drives the standards command in-process. The tests start from an empty registry: the first one
// expects the list to say that no meters are registered, and the table expects its own add of
// MY123 to succeed.
class StandardsCommand : public TempHistory {
protected:
    // Fresh streams on every call keep the text of one command out of the next outcome, while the
    // registry carries over between calls, which is how list sees an earlier add. The input stream
    // is empty, so a command that read from it would meet end of file at once.
    Outcome run(std::vector<std::string> args)
    {
        std::istringstream in;
        std::ostringstream out, err;
        cli::Context context{in, out, err};
        const int status = cli::standardsCommand(args, context);
        return {status, out.str(), err.str()};
    }
    // The defaults describe a meter that is in date until 2099. The two accuracies are spelled
    // differently on purpose: one as option and value in separate arguments, the other joined by
    // an equals sign and with its function in lower case, so both spellings have to be accepted.
    Outcome add(const std::string &serial, const std::string &calibrated = "2026-01-31",
                const std::string &due = "2099-01-31")
    {
        return run({"add", "--serial", serial, "--certificate", "LAB 42/2026", "--calibrated", calibrated, "--due",
                    due, "--accuracy", "VOLT:10=35+5", "--accuracy=curr:0.1=500+60"});
    }
};

TEST_F(StandardsCommand, AddsListsShowsAndRemoves)
{
    // The message names the file the registry is kept in, so the expected text is built from
    // standardsFile() instead of being written out.
    EXPECT_EQ(run({"list"}).out, "No reference meters registered (kept in " + autocal::standardsFile().string() +
                                     ").\n");
    const Outcome added = add("MY123");
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "Registered the reference meter SN MY123, due for calibration on 2099-01-31.\n");
    // A due date long past makes this meter overdue on whatever day the test runs, just as 2099
    // keeps MY123 in date.
    EXPECT_EQ(add("OLD7", "2019-02-01", "2020-02-01").status, 0);

    const Outcome list = run({"list"});
    EXPECT_EQ(list.status, 0);
    // The whole table is compared, padding included: serial and certificate take 18 characters
    // each and the two dates 12 each, so MY123 is followed by 13 spaces. A change of column width
    // has to be made here too.
    EXPECT_EQ(list.out, "SERIAL            CERTIFICATE       CALIBRATED  DUE         STATUS\n"
                        "MY123             LAB 42/2026       2026-01-31  2099-01-31  in date\n"
                        "OLD7              LAB 42/2026       2019-02-01  2020-02-01  overdue\n")
        << list.out;
    // Asked for in lower case, the meter is still found and shown under its registered spelling.
    // The accuracy typed as curr comes back as CURR, in the form of options that add would take
    // again.
    const Outcome show = run({"show", "my123"});
    EXPECT_EQ(show.status, 0);
    EXPECT_EQ(show.out, "Serial:       MY123\n"
                        "Certificate:  LAB 42/2026\n"
                        "Calibrated:   2026-01-31\n"
                        "Due:          2099-01-31 (in date)\n"
                        "Accuracy:     --accuracy VOLT:10=35+5 --accuracy CURR:0.1=500+60\n");

    const Outcome removed = run({"remove", "--serial", "MY123"});
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(removed.out, "Removed the reference meter SN MY123.\n");
    // Showing the removed meter now fails with status 1, and the count of one proves that OLD7 was
    // left alone.
    EXPECT_EQ(run({"show", "MY123"}).status, 1);
    EXPECT_EQ(autocal::readStandards().size(), 1u);
}

// Status 2 marks a command line that is wrong in itself, such as a missing option or a malformed
// date. Status 1 marks a well-formed request that the registry's contents rule out, such as a
// serial already registered or one that is not there.
struct BadCase {
    std::vector<std::string> args;
    int status;
    const char *line; // the one line on standard error
};

class BadStandardsCommand : public StandardsCommand, public ::testing::WithParamInterface<BadCase> {};

// MY123 is registered first, so that the duplicate case has something to collide with and a
// wrongful removal or overwrite would show in the comparison at the end.
TEST_P(BadStandardsCommand, SaysWhatIsWrongInOneLineAndChangesNothing)
{
    ASSERT_EQ(add("MY123").status, 0);
    // The snapshot is taken from the registry as read back, not from the bytes of its file, so it
    // compares the meters and not how the file happens to be laid out.
    const std::string before = autocal::standardsJson(autocal::readStandards());
    const Outcome outcome = run(GetParam().args);
    EXPECT_EQ(outcome.status, GetParam().status);
    // Equality with the line plus a single newline also rules out a second line of output.
    EXPECT_EQ(outcome.err, std::string(GetParam().line) + "\n");
    EXPECT_TRUE(outcome.out.empty()) << outcome.out;
    EXPECT_EQ(autocal::standardsJson(autocal::readStandards()), before);
}

// Puts the action in front, so that a row of the table holds just the options. The vector is taken
// by value, so the insertion works on a copy.
std::vector<std::string> addWith(std::vector<std::string> args)
{
    args.insert(args.begin(), "add");
    return args;
}

// Each add row is meant to fail for one reason, with its other options valid; the accuracy rows,
// for instance, use a due date of 2027-01-31, a year after the calibration date, so the date check
// lets them through. Cases are named by position, so a row inserted in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(
    Table, BadStandardsCommand,
    ::testing::Values(
        BadCase{{}, 2, "calib-cli standards: missing add, list, show or remove; see 'calib-cli standards --help'"},
        BadCase{{"edit"}, 2, "calib-cli standards: unknown action edit (add, list, show or remove); see 'calib-cli "
                             "standards --help'"},
        BadCase{addWith({"--serial", "my123", "--due", "2099-01-01", "--certificate", "C1", "--calibrated",
                         "2026-01-31", "--accuracy", "VOLT:10=35+5"}),
                1, "calib-cli standards add: a reference meter with serial MY123 is registered already; remove it "
                   "first to change it"},
        BadCase{addWith({"--serial", "N1", "--certificate", "C1", "--calibrated", "2026-01-31", "--accuracy",
                         "VOLT:10=35+5"}),
                2, "calib-cli standards add: missing --due; see 'calib-cli standards add --help'"},
        BadCase{addWith({"--serial", "N1", "--due", "2026-31-01", "--certificate", "C1", "--calibrated",
                         "2026-01-31", "--accuracy", "VOLT:10=35+5"}),
                2, "calib-cli standards add: due date 2026-31-01 is not a date as YYYY-MM-DD, for example "
                   "2026-12-16; see 'calib-cli standards add --help'"},
        BadCase{addWith({"--serial", "N1", "--due", "2025-01-31", "--certificate", "C1", "--calibrated",
                         "2026-01-31", "--accuracy", "VOLT:10=35+5"}),
                2, "calib-cli standards add: due date 2025-01-31 is not after the calibration date 2026-01-31; "
                   "see 'calib-cli standards add --help'"},
        BadCase{addWith({"--serial", "N1", "--due", "2027-01-31", "--certificate", "C1", "--calibrated",
                         "2026-01-31", "--accuracy", "VOLT:10=35"}),
                2, "calib-cli standards add: accuracy VOLT:10=35 is not written as it should be "
                   "(FUNCTION:RANGE=READING_PPM+RANGE_PPM, for example VOLT:10=35+5); see 'calib-cli standards "
                   "add --help'"},
        BadCase{addWith({"--serial", "N1", "--due", "2027-01-31", "--certificate", "C1", "--calibrated",
                         "2026-01-31", "--accuracy", "FREQ:10=35+5"}),
                2, "calib-cli standards add: accuracy FREQ:10=35+5 names an unknown function; the functions are "
                   "VOLT and CURR (FUNCTION:RANGE=READING_PPM+RANGE_PPM, for example VOLT:10=35+5); see "
                   "'calib-cli standards add --help'"},
        BadCase{addWith({"--serial", "N1", "--due", "2027-01-31", "--certificate", "C1", "--calibrated",
                         "2026-01-31"}),
                2, "calib-cli standards add: no accuracy given (for example VOLT:10=35+5); see 'calib-cli "
                   "standards add --help'"},
        BadCase{{"show"}, 2, "calib-cli standards show: missing SERIAL; see 'calib-cli standards show --help'"},
        BadCase{{"show", "N1"}, 1, "calib-cli standards show: no reference meter with serial N1 is registered"},
        BadCase{{"remove", "N1"}, 2, "calib-cli standards remove: unexpected argument N1; see 'calib-cli standards "
                                     "remove --help'"},
        BadCase{{"remove", "--serial", "N1"}, 1,
                "calib-cli standards remove: no reference meter with serial N1 is registered"},
        BadCase{{"list", "--serial", "N1"}, 2, "calib-cli standards list: unknown option --serial; see 'calib-cli "
                                               "standards list --help'"}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

} // namespace
