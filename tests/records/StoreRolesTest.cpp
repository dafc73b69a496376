// A lab's PostgreSQL store as the manual sets it up: an owner role that makes the tables and
// grants, a role per station that reads and appends, a reader's role; nobody changes a row.
// And the server reached over TLS, checked against the lab's authority or refused.
#include "Connection.h"
#include "LabStations.h"
#include "PdfText.h"

#include <QSqlQuery>

#include <tuple>

using namespace records;

namespace {

// Runs the programs against one PostgreSQL database under several logins and checks what each role
// may do; a second suite opens stores over TLS with a right and a wrong authority. The roles and
// the database are made for each test and dropped after it, because the server is shared by the
// whole test program. The database starts without tables, so the first command in each test runs
// as lab_owner, whose opening of the store creates them. psqlAs() then tries statements past the
// programs, and may() asks the server for its own view of the privileges.
class StoreRoles : public LabStations {
protected:
    void SetUp() override
    {
        LabStations::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, and
        // cluster() can be null then.
        if (IsSkipped() || HasFatalFailure())
            return;
        cluster()->psql("postgres", "CREATE ROLE lab_owner LOGIN");
        cluster()->psql("postgres", "CREATE ROLE bench1 LOGIN");
        cluster()->psql("postgres", "CREATE ROLE office LOGIN");
        // In SQL a quote inside a quoted name is doubled, so this role is called bench "2", with a
        // space and two quotes.
        cluster()->psql("postgres", "CREATE ROLE \"bench \"\"2\"\"\" LOGIN");
        // Comes after the roles, since a database can only be given to an owner that exists.
        cluster()->psql("postgres", "CREATE DATABASE lab OWNER lab_owner");
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown() after a skipped SetUp() as well, when there may be no
        // cluster.
        if (cluster()) {
            // The database goes first: PostgreSQL refuses to drop a role that still owns a
            // database or holds privileges in one.
            cluster()->psql("postgres", "DROP DATABASE IF EXISTS lab");
            cluster()->psql("postgres", "DROP ROLE IF EXISTS lab_owner, bench1, office, \"bench \"\"2\"\"\"");
        }
        LabStations::TearDown();
    }

    std::string url(const std::string &role, const std::string &query = "sslmode=require") const
    {
        return "postgresql://" + role + "@127.0.0.1:" + std::to_string(cluster()->port()) + "/lab?" + query;
    }
    // Whether role may do what on table, as the server says.
    std::string may(const std::string &role, const std::string &table, const std::string &what)
    {
        // psql prints t or f and a newline, so callers compare with "t\n" or "f\n". The role is
        // passed as a string literal, hence by its plain name without SQL's double quotes.
        return cluster()->psql("lab", "SELECT has_table_privilege('" + role + "', '" + table + "', '" + what + "')");
    }
};

// Needs no roles, so it builds on the plain backend fixture and its fresh database.
class StoreTls : public StoreBackend {};

} // namespace

TEST_P(StoreRoles, AStationAppendsAndAuditsButChangesNothing)
{
    // This first command also creates the tables, which must be there before bench1 can be granted
    // anything on them.
    Outcome granted = run("owner", {"store", "grant", "bench1"}, url("lab_owner"));
    ASSERT_EQ(granted.status, 0) << granted.out << granted.err;
    EXPECT_NE(granted.out.find("The role bench1 may now read and append to every table of the records store "
                               "postgresql://lab_owner@127.0.0.1:" +
                               std::to_string(cluster()->port()) + "/lab?sslmode=require"),
              std::string::npos)
        << granted.out;
    granted = run("owner", {"store", "grant", "office", "--read-only"}, url("lab_owner"));
    ASSERT_EQ(granted.status, 0) << granted.out << granted.err;

    const Outcome calibrated = calibrate(station("bench-1", url("bench1")));
    ASSERT_EQ(calibrated.status, 0) << calibrated.out << calibrated.err;
    // The tag names the card for the interval command below, and that command writes the first
    // card_intervals row, interval_id 1.
    ASSERT_EQ(run("bench-1", {"tag", "E800", "LAB-1"}, url("bench1")).status, 0);
    ASSERT_EQ(run("bench-1", {"interval", "LAB-1", "6m"}, url("bench1")).status, 0);
    Outcome audit = run("bench-1", {"audit"}, url("bench1"));
    EXPECT_EQ(audit.status, 0) << audit.out << audit.err;

    // Past the programs, with the station's own login.
    for (const char *change : {"UPDATE verdicts SET verdict = 'pass'", "DELETE FROM card_tags", "TRUNCATE events",
                               "DROP TRIGGER events_append_only ON events", "UPDATE register_chain SET hash = hash"}) {
        const auto [status, output] = cluster()->psqlAs("bench1", "lab", change);
        EXPECT_NE(status, 0) << change;
        // The server words it in two ways: a missing privilege is "permission denied", while
        // dropping a trigger takes ownership of the table.
        EXPECT_TRUE(contains(output, "permission denied") || contains(output, "must be owner")) << change << ": " << output;
    }
    // What it may do, the register's chain names.
    const auto [inserted, said] = cluster()->psqlAs(
        "bench1", "lab",
        "INSERT INTO card_intervals (card_id, calibration_interval, time_utc, station) VALUES (1, '10y', '2026-12-18T00:00:00Z', 'bench-1')");
    // The insert has to succeed, since a station may append; it is the audit that must notice it.
    ASSERT_EQ(inserted, 0) << said;
    audit = run("office", {"audit"}, url("office"));
    // Run as office, which shows that reading is enough for an audit, and that findings give exit
    // status 1.
    EXPECT_EQ(audit.status, 1) << audit.out << audit.err;
    EXPECT_TRUE(contains(audit.out, "register: card E800 (device 48F0) on bench-1: card_intervals row interval_id 2 was "
                                    "inserted: no register entry holds it"))
        << audit.out;

    // The owner made the tables, and cannot change a row either.
    for (const char *change : {"UPDATE verdicts SET verdict = 'pass'", "DELETE FROM events", "TRUNCATE card_tags"}) {
        const auto [status, output] = cluster()->psqlAs("lab_owner", "lab", change);
        EXPECT_NE(status, 0) << change;
        // The owner has the privileges that bench1 lacks, so its statements get as far as the
        // append-only triggers, and the message is theirs.
        EXPECT_TRUE(contains(output, "rows of the records store are never changed or removed")) << change << ": " << output;
    }
    // The reader reads.
    EXPECT_EQ(run("office", {"due"}, url("office")).status, 0);
    EXPECT_EQ(cluster()->psqlAs("office", "lab", "INSERT INTO card_tags (card_id, tag, time_utc, station) "
                                                 "VALUES (1, 'X', 'now', 'office')").first != 0,
              true);
    // Answers are psql's t and f. schema_version is the table where even a granted station may not
    // insert.
    const std::vector<std::tuple<const char *, const char *, const char *, const char *>> privileges{
        {"bench1", "events", "INSERT", "t"},         {"bench1", "events", "UPDATE", "f"},
        {"bench1", "schema_version", "INSERT", "f"}, {"bench1", "register_chain", "DELETE", "f"},
        {"office", "verdicts", "SELECT", "t"},       {"office", "verdicts", "INSERT", "f"},
    };
    for (const auto &[role, table, what, answer] : privileges)
        EXPECT_EQ(may(role, table, what), std::string(answer) + "\n") << role << " " << what << " " << table;
}

TEST_P(StoreRoles, GrantTakesARoleByItsNameOnlyFromTheOwner)
{
    // A name that is no role, however it reads as SQL: nothing is run with it.
    Outcome grant = run("owner", {"store", "grant", "x\"; DROP TABLE events; --"}, url("lab_owner"));
    EXPECT_EQ(grant.status, 1);
    EXPECT_TRUE(contains(grant.err, "has no role x\"; DROP TABLE events; --: create it first")) << grant.err;
    // The count proves two things: the table is still there, and it is empty. Had it been dropped,
    // psql would give an error in place of 0.
    EXPECT_EQ(cluster()->psql("lab", "SELECT count(*) FROM events"), "0\n");

    // The role is given by its plain name, quotes included, and the program has to quote it for
    // SQL itself.
    grant = run("owner", {"store", "grant", "bench \"2\""}, url("lab_owner"));
    EXPECT_EQ(grant.status, 0) << grant.err;
    EXPECT_EQ(may("bench \"2\"", "events", "INSERT"), "t\n");

    grant = run("owner", {"store", "grant", "lab_owner"}, url("lab_owner"));
    EXPECT_EQ(grant.status, 1);
    EXPECT_TRUE(contains(grant.err, "which needs no grant")) << grant.err;
    // bench1 has no grant yet, so it fails on access to the store before the question of who owns
    // it comes up.
    grant = run("bench-1", {"store", "grant", "office"}, url("bench1"));
    EXPECT_EQ(grant.status, 1);
    EXPECT_TRUE(contains(grant.err, "permission denied")) << grant.err;
    EXPECT_TRUE(contains(grant.err, "The store's owner brings its schema up to date and gives a station's role its access "
                                    "with calib-cli store grant ROLE")) << grant.err;
    // With its own grant bench1 can open the store, and now the refusal is about ownership, with
    // another message.
    ASSERT_EQ(run("owner", {"store", "grant", "bench1"}, url("lab_owner")).status, 0);
    grant = run("bench-1", {"store", "grant", "office"}, url("bench1"));
    EXPECT_EQ(grant.status, 1);
    EXPECT_TRUE(contains(grant.err, "belongs to lab_owner: grant with its connection, not bench1's")) << grant.err;
    // Neither of bench1's attempts may have given office anything.
    EXPECT_EQ(may("office", "events", "SELECT"), "f\n");
}

// A table a migration makes is granted as the others were: here the register's chain and the
// stations' tables, made again by the owner's program after a superuser took them away with
// their schema versions.
TEST_P(StoreRoles, AMigrationGrantsItsNewTablesToTheRolesGrantedBefore)
{
    ASSERT_EQ(run("owner", {"store", "grant", "bench1"}, url("lab_owner")).status, 0);
    ASSERT_EQ(run("owner", {"store", "grant", "office", "--read-only"}, url("lab_owner")).status, 0);
    // The replica setting keeps the append-only trigger from stopping the DELETE. With the rows
    // from version 5 on gone, the store looks like one of version 4, and the next opening by the
    // owner runs the later migrations again.
    cluster()->psql("lab", "SET session_replication_role = replica; DROP TABLE register_chain; "
                           "DROP TABLE station_imports; DROP TABLE station_renames; DROP TABLE signatories; "
                           "DROP TABLE approvals; DROP TABLE lab_settings; "
                           "DELETE FROM schema_version WHERE version >= 5");
    // The audit is used here because it opens the store, which brings the schema up to date.
    const Outcome audit = run("owner", {"audit"}, url("lab_owner"));
    EXPECT_EQ(audit.status, 0) << audit.out << audit.err;
    // Dropping a table drops its grants with it, so these privileges can only come from the
    // migration.
    EXPECT_EQ(may("bench1", "register_chain", "INSERT"), "t\n");
    EXPECT_EQ(may("office", "register_chain", "SELECT"), "t\n");
    EXPECT_EQ(may("office", "register_chain", "INSERT"), "f\n");
    EXPECT_EQ(may("bench1", "station_imports", "INSERT"), "t\n");
    // A real write by the station, beyond what the privilege table says.
    EXPECT_EQ(run("bench-1", {"tag", "E800", "LAB-1"}, url("bench1")).status, 0);
}

TEST_P(StoreTls, TheServerIsCheckedAgainstTheAuthorityNamed)
{
    const auto encrypted = [](Store &store) {
        // pg_stat_ssl has a row per server process; the filter picks the one serving this very
        // connection.
        QSqlQuery query = store.connection().run(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
        return query.next() && query.value(0).toBool();
    };
    Location location = this->location();
    // Asks for encryption but names no authority to check the server against.
    location.tls = {{"sslmode", "require"}};
    EXPECT_TRUE(encrypted(*Store::open(location)));
    // The authority's certificate under a name that must be quoted for libpq.
    const std::string authority = tempPath() + "/lab's ca.crt";
    std::filesystem::copy_file(cluster()->authority(), authority);
    // verify-full checks the signature and also that the certificate names the host connected to.
    location.tls = {{"sslmode", "verify-full"}, {"sslrootcert", authority}};
    EXPECT_TRUE(encrypted(*Store::open(location)));

    // Another authority, as a server in the middle would have.
    const std::string other = tempPath() + "/other-ca.crt";
    // Makes a self-signed certificate that has nothing to do with the server's. With -nodes the
    // key is written unencrypted, so openssl does not stop to ask for a passphrase.
    ASSERT_TRUE(runTool(QStringLiteral("openssl"),
                        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                         QString::fromStdString(tempPath() + "/other-ca.key"), "-out", QString::fromStdString(other), "-days",
                         "2", "-subj", "/CN=Another authority"}));
    location.tls = {{"sslmode", "verify-full"}, {"sslrootcert", other}};
    try {
        Store::open(location);
        FAIL() << "a server the authority did not sign was taken";
    } catch (const StoreError &error) {
        const std::string message = error.what();
        EXPECT_TRUE(contains(message, "cannot be opened")) << message;
        EXPECT_TRUE(contains(message, "certificate verify failed")) << message;
        EXPECT_TRUE(contains(message, "(the server's certificate is not signed by the authority in " + other + ")")) << message;
        // The message must stay on one line, whatever line breaks the database library's own text
        // has.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// Only for PostgreSQL: a SQLite file has neither roles nor a TLS connection.
INSTANTIATE_TEST_SUITE_P(Postgresql, StoreRoles, ::testing::Values(Backend::Postgresql), backendName);
INSTANTIATE_TEST_SUITE_P(Postgresql, StoreTls, ::testing::Values(Backend::Postgresql), backendName);
