// Where the store is: the URL and path forms, the precedence of KORDEL_RECORDS, the setting and
// the default, a password that no message shows and that a settings file others can read does
// not give, and an SQLite file that is not the user's own.
#include "LabSettings.h"
#include "Location.h"
#include "Store.h"
#include "TempHistory.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <unistd.h>

using namespace records;
namespace fs = std::filesystem;

namespace {

struct GoodText {
    const char *text;
    Location::Kind kind;
    const char *host;
    int port;
    const char *user;
    const char *password;
    const char *database;
    const char *shown;
    std::vector<std::pair<std::string, std::string>> tls = {};
};

void PrintTo(const GoodText &text, std::ostream *out)
{
    *out << text.text;
}

class LocationParsing : public ::testing::TestWithParam<GoodText> {};

} // namespace

TEST_P(LocationParsing, ReadsEveryPart)
{
    const GoodText &c = GetParam();
    const Location location = parseLocation(c.text);
    EXPECT_EQ(location.kind, c.kind);
    EXPECT_EQ(location.host, c.host);
    EXPECT_EQ(location.port, c.port);
    EXPECT_EQ(location.user, c.user);
    EXPECT_EQ(location.password, c.password);
    EXPECT_EQ(location.database, c.database);
    EXPECT_EQ(location.tls, c.tls);
    EXPECT_EQ(displayText(location), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LocationParsing,
    ::testing::Values(
        GoodText{"postgresql://lab@db.example:5433/records", Location::Kind::Postgresql, "db.example", 5433, "lab", "", "records",
                 "postgresql://lab@db.example:5433/records"},
        GoodText{"postgres://lab:s3cret@db/records", Location::Kind::Postgresql, "db", 5432, "lab", "s3cret", "records",
                 "postgresql://lab@db:5432/records"},
        GoodText{"postgresql://us%40er:p%3As%27s@127.0.0.1/lab%20records", Location::Kind::Postgresql, "127.0.0.1", 5432,
                 "us@er", "p:s's", "lab records", "postgresql://us%40er@127.0.0.1:5432/lab%20records"},
        GoodText{"postgresql://[::1]:6000/records", Location::Kind::Postgresql, "::1", 6000, "", "", "records",
                 "postgresql://[::1]:6000/records"},
        GoodText{"postgresql://bench1:pw@db.lab/records?sslmode=verify-full&sslrootcert=/etc/kordel/lab%20ca.crt"
                 "&sslcert=/home/b/.postgresql/postgresql.crt&sslkey=/home/b/.postgresql/postgresql.key",
                 Location::Kind::Postgresql, "db.lab", 5432, "bench1", "pw", "records",
                 "postgresql://bench1@db.lab:5432/records?sslmode=verify-full&sslrootcert=/etc/kordel/lab%20ca.crt"
                 "&sslcert=/home/b/.postgresql/postgresql.crt&sslkey=/home/b/.postgresql/postgresql.key",
                 {{"sslmode", "verify-full"},
                  {"sslrootcert", "/etc/kordel/lab ca.crt"},
                  {"sslcert", "/home/b/.postgresql/postgresql.crt"},
                  {"sslkey", "/home/b/.postgresql/postgresql.key"}}},
        GoodText{"/srv/lab/records.sqlite", Location::Kind::Sqlite, "", 5432, "", "", "", "/srv/lab/records.sqlite"}));

TEST(LocationErrors, SayWhatIsWrongWithoutThePassword)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"postgresql://lab:hunter2@db", "must end in the database's name"},
        {"postgresql://lab:hunter2@db/a/b", "must end in the database's name"},
        {"postgresql://lab:hunter2@/records", "names no host"},
        {"postgresql://lab:hunter2@db:99999/records", "not a valid URL"},
        {"postgresql://lab:hunter2@db/records#top", "no '#' part"},
        // Only TLS: anything else would pass libpq options the store does not expect.
        {"postgresql://lab:hunter2@db/records?sslmode=require&host=elsewhere",
         "the URL takes no parameter 'host': only sslmode, sslrootcert, sslcert and sslkey"},
        {"postgresql://lab:hunter2@db/records?application_name=x", "the URL takes no parameter 'application_name'"},
        {"postgresql://lab:hunter2@db/records?sslmode=strict", "sslmode=strict is not a mode"},
        {"postgresql://lab:hunter2@db/records?sslmode=require&sslmode=disable", "gives sslmode twice"},
        {"postgresql://lab:hunter2@db/records?sslrootcert=/a%3Bsslmode=disable", "without ';'"},
        {"mysql://lab:hunter2@db/records", "absolute path of an SQLite file"},
        {"records.sqlite", "absolute path of an SQLite file"},
    };
    for (const auto &[text, says] : cases) {
        try {
            parseLocation(text);
            ADD_FAILURE() << text << " was taken";
        } catch (const std::runtime_error &error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(says), std::string::npos) << message;
            EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
        }
    }
}

// A server that cannot be reached: the message names the store, never its password.
TEST(LocationErrors, UnreachableServerIsNamedWithoutThePassword)
{
    Location location = parseLocation("postgresql://lab:hunter2@127.0.0.1:1/records");
    try {
        Store::open(location);
        FAIL() << "a store on port 1 was opened";
    } catch (const StoreError &error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("The records store postgresql://lab@127.0.0.1:1/records cannot be opened"), std::string::npos)
            << message;
        EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
    }
}

class ConfiguredLocation : public TempHistory {
protected:
    void SetUp() override
    {
        TempHistory::SetUp();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dataHome().string()));
        unsetenv("KORDEL_RECORDS");
    }
    void TearDown() override
    {
        unsetenv("KORDEL_RECORDS");
        TempHistory::TearDown();
    }
    void setSetting(const QString &value)
    {
        QSettings settings(QStringLiteral("Kordel"), QStringLiteral("calib"));
        settings.setValue(QStringLiteral("records/location"), value);
    }
};

TEST_F(ConfiguredLocation, EnvironmentBeforeSettingBeforeDefault)
{
    EXPECT_EQ(configuredLocation().file, dataHome() / "kordel-cards" / "records.sqlite");
    setSetting(QStringLiteral("postgresql://lab@setting-host/records"));
    EXPECT_EQ(configuredLocation().host, "setting-host");
    setenv("KORDEL_RECORDS", "postgresql://lab@environment-host/records", 1);
    EXPECT_EQ(configuredLocation().host, "environment-host");
}

TEST_F(ConfiguredLocation, BadValueNamesWhereItCameFrom)
{
    setSetting(QStringLiteral("postgresql://lab:hunter2@/records"));
    try {
        configuredLocation();
        FAIL();
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("calib.conf, records/location: "), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos) << error.what();
    }
    setenv("KORDEL_RECORDS", "relative.sqlite", 1);
    EXPECT_THROW(
        try { configuredLocation(); } catch (const std::runtime_error &error) {
            EXPECT_EQ(std::string(error.what()).rfind("KORDEL_RECORDS: ", 0), 0u) << error.what();
            throw;
        },
        std::runtime_error);
}

// The programs write calib.conf for its user alone, in a folder of the user's alone; one
// another program left open to others is narrowed when they write it.
TEST_F(ConfiguredLocation, SettingsAreWrittenPrivate)
{
    const fs::path folder = dataHome() / "Kordel";
    const fs::path file = folder / "calib.conf";
    autocal::saveLaboratory({"Kordel Test Laboratory", "1 Bench Street"});
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    autocal::saveLaboratory({"Kordel Calibration Lab", "1 Bench Street"});
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(autocal::loadLaboratory().name, "Kordel Calibration Lab");
}

// As libpq ignores a password file others can read: the password may be known already, so
// nothing connects with it; the line says how to make the file private.
TEST_F(ConfiguredLocation, APasswordInSettingsOthersCanReadIsRefused)
{
    setSetting(QStringLiteral("postgresql://lab:hunter2@db/records"));
    const fs::path file = dataHome() / "Kordel" / "calib.conf";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    try {
        configuredLocation();
        ADD_FAILURE() << "a password others can read was taken";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()), file.string() + " holds the records store's password but is open to other "
                                                             "users (mode 0640); run chmod 600 " + file.string() +
                                                 " (or keep the password in ~/.pgpass)");
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(configuredLocation().password, "hunter2");
    // Without a password the location is no secret.
    setSetting(QStringLiteral("postgresql://lab@db/records"));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(configuredLocation().host, "db");
}

// An SQLite store is opened only as a plain file of the user's own: through a link, or in
// another user's file, the user's programs would write where someone else chose.
TEST_F(ConfiguredLocation, AnSqliteStoreIsOpenedOnlyAsAPlainFileOfYourOwn)
{
    Location real;
    real.file = dataHome() / "real.sqlite";
    Store::open(real);
    const auto contents = [](const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = contents(real.file);
    const struct {
        const char *planted;
        void (*plant)(const fs::path &real, const fs::path &path);
        const char *says;
    } cases[] = {
        {"a link to a store", [](const fs::path &to, const fs::path &path) { fs::create_symlink(to, path); }, "is a link"},
        {"a folder", [](const fs::path &, const fs::path &path) { fs::create_directory(path); }, "is not a plain file"},
        {"another user's store",
         [](const fs::path &from, const fs::path &path) {
             fs::copy_file(from, path);
             if (chown(path.c_str(), 65534, 65534) != 0)
                 GTEST_SKIP() << "a file of another user is made as root only";
         },
         "belongs to user "},
    };
    for (const auto &c : cases) {
        Location planted;
        planted.file = dataHome() / (std::string(c.planted) + ".sqlite");
        c.plant(real.file, planted.file);
        if (::testing::Test::IsSkipped())
            continue;
        try {
            Store::open(planted);
            ADD_FAILURE() << c.planted << " was opened";
        } catch (const StoreError &error) {
            EXPECT_NE(std::string(error.what()).find(planted.file.string() + " " + c.says), std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find("it is not opened"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(contents(real.file), before);
}
