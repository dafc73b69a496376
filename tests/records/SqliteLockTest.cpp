// An SQLite store that another program holds locked: waited for, then a clear message.
#include "PostgresCluster.h"
#include "Store.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <future>

using namespace records;

namespace {

// Takes a store's SQLite lock from a separate sqlite3 process and checks what the store does
// meanwhile. The fixture creates the store first, so the lock falls on a file that already has its
// schema. Locker holds the lock until release() or its destructor. One test lets the wait run out,
// one frees the lock during it, and one overwrites the file with bytes that are no database.
const CardInfo LockedCard{{"bench-1", 0x48F0, 0xE800}, "Vantor-16", "", ""};

// sqlite3 holding the file's write lock until release().
class Locker {
public:
    explicit Locker(const std::string &file)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("sqlite3"), {QString::fromStdString(file)});
        // sqlite3 works through its input in order, so the word it prints cannot be read before
        // BEGIN EXCLUSIVE has been handled.
        m_process.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
        while (!m_process.readAll().contains("locked") && m_process.waitForReadyRead(10000)) {
        }
    }
    void release()
    {
        m_process.write("COMMIT;\n.quit\n");
        m_process.closeWriteChannel();
        // Once the process has ended, the lock it held is gone too.
        m_process.waitForFinished();
    }
    ~Locker() { release(); }

private:
    QProcess m_process;
};

class SqliteStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        location_.file = dir_.filePath(QStringLiteral("records.sqlite")).toStdString();
        Store::open(location_);
    }
    QTemporaryDir dir_;
    Location location_;
};

} // namespace

TEST_F(SqliteStore, LockedFileIsWaitedForThenNamed)
{
    // Opened before the lock is taken, so that begin() is the call that meets it.
    auto store = Store::open(location_, std::chrono::milliseconds(300));
    Locker locker(location_.file);
    try {
        store->begin(LockedCard, autocal::EntryKind::Auto, CalImage{});
        FAIL() << "wrote through another program's lock";
    } catch (const StoreError &error) {
        EXPECT_EQ(std::string(error.what()), "The records store " + location_.file.string() +
                                                  " is locked by another program; waited 0.3 s for it. Try again when "
                                                  "that program is done");
    }
    EXPECT_THROW(Store::open(location_, std::chrono::milliseconds(300)), StoreError);
    locker.release();
    // Number 1 shows that the refused begin() used up no event number.
    EXPECT_EQ(store->begin(LockedCard, autocal::EntryKind::Auto, CalImage{}).number, 1);
}

TEST_F(SqliteStore, LockReleasedWhileWaitingLetsTheEventIn)
{
    Locker locker(location_.file);
    auto waiting = std::async(std::launch::async, [&] {
        return Store::open(location_)->begin(LockedCard, autocal::EntryKind::Auto, CalImage{}).number;
    });
    // A timeout here means the writer is still waiting, not failed or done.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    locker.release();
    EXPECT_EQ(waiting.get(), 1);
}

TEST_F(SqliteStore, FileThatIsNotAStoreIsRefused)
{
    QFile file(QString::fromStdString(location_.file.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
    file.close();
    try {
        Store::open(location_);
        FAIL();
    } catch (const StoreError &error) {
        // rfind() from position 0 matches only at the start, so this checks the message's
        // beginning.
        EXPECT_EQ(std::string(error.what()).rfind("The records store " + location_.file.string(), 0), 0u) << error.what();
    }
}
