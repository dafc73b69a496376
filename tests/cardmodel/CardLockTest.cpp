// The per-card lock with real processes: the second comer refused naming the holder, a holder
// killed with SIGKILL blocking nobody, another user shut out too, and a lock folder that is
// planted with links or missing.
#include "CardLock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint16_t Base = 0xE800;

class CardLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setenv("VELDRV_LOCK_DIR", folder().c_str(), 1);
    }
    std::string folder() const { return m_dir.path().toStdString(); }
    std::string lockPath() const { return folder() + "/kordel-card-E800.lock"; }

private:
    QTemporaryDir m_dir;
};

// A child process that holds the card until killed; returns its process id once it holds it.
pid_t holdInChild(uid_t user = 0)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        if (user && (setgid(user) != 0 || setuid(user) != 0))
            _exit(3);
        try {
            cardmodel::CardLock lock(Base, "calib-cli auto");
            if (write(ready[1], "x", 1) != 1)
                _exit(4);
            pause();
        } catch (...) {
            _exit(5);
        }
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    const bool held = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return held ? child : -1;
}

void killChild(pid_t child)
{
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

TEST_F(CardLockTest, SecondComerIsRefusedNamingTheHolderUntilItEnds)
{
    const pid_t holder = holdInChild();
    ASSERT_GT(holder, 0);
    try {
        cardmodel::CardLock second(Base, "calib (trim step)");
        ADD_FAILURE() << "the second comer got the card";
    } catch (const cardmodel::CardBusy &busy) {
        const std::string text = busy.what();
        EXPECT_EQ(text.rfind("the card at E800 is in use by calib-cli auto (process " + std::to_string(holder) +
                                 ", user ",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find(") since 20"), std::string::npos) << text;
        EXPECT_NE(text.find(" UTC"), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
    // Another card is free all the while.
    EXPECT_NO_THROW(cardmodel::CardLock(0xD800, "calib-cli load"));

    // Killed: the kernel releases the lock; no file needs removing.
    killChild(holder);
    cardmodel::CardLock taken(Base, "calib (trim step)");
    EXPECT_TRUE(taken.unguarded().empty());
}

TEST_F(CardLockTest, ReleasedWhenTheHolderIsDestroyedOrMoved)
{
    std::optional<cardmodel::CardLock> first;
    first.emplace(Base, "calib-cli ranges");
    cardmodel::CardLock moved = std::move(*first);
    first.reset(); // the moved-from lock holds nothing
    EXPECT_THROW(cardmodel::CardLock(Base, "calib-cli load"), cardmodel::CardBusy);
    moved = cardmodel::CardLock(0xD800, "calib-cli load"); // lets E800 go
    EXPECT_NO_THROW(cardmodel::CardLock(Base, "calib-cli load"));
}

TEST_F(CardLockTest, EveryUserOpensTheLockFileAndIsShutOutToo)
{
    const mode_t before = umask(077);
    { cardmodel::CardLock lock(Base, "calib-cli auto"); }
    umask(before);
    struct stat info {};
    ASSERT_EQ(stat(lockPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u);

    if (geteuid() != 0)
        GTEST_SKIP() << "another user is tried as root only";
    ASSERT_EQ(chmod(folder().c_str(), 01777), 0); // as /run/lock
    const uid_t nobody = 65534;
    // Another user's holder shuts this one out ...
    const pid_t holder = holdInChild(nobody);
    ASSERT_GT(holder, 0) << "user nobody could not take the lock file root made";
    EXPECT_THROW(cardmodel::CardLock(Base, "calib (restore)"), cardmodel::CardBusy);
    killChild(holder);
    // ... and this one shuts the other user out.
    cardmodel::CardLock mine(Base, "calib (restore)");
    const pid_t refused = fork();
    if (refused == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(3);
        try {
            cardmodel::CardLock lock(Base, "calib-cli auto");
        } catch (const cardmodel::CardBusy &) {
            _exit(0);
        } catch (...) {
            _exit(5);
        }
        _exit(6);
    }
    int status = 0;
    waitpid(refused, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A lock file planted to point at another file (a symbolic or a hard link) is refused and that
// file keeps its content; a pipe is refused without blocking.
TEST_F(CardLockTest, AnythingButAPlainFileOfOneNameIsRefusedAndNeverWritten)
{
    const std::string target = folder() + "/target";
    const struct {
        const char *planted;
        int (*plant)(const char *target, const char *path);
        const char *says;
    } cases[] = {
        {"a symbolic link", symlink, "is a link"},
        {"a hard link", link, "has 2 names (hard links): it may be another file; remove it"},
        {"a pipe", [](const char *, const char *path) { return mkfifo(path, 0666); }, "is not a plain file"},
    };
    for (const auto &c : cases) {
        { std::ofstream(target) << "keep"; }
        ASSERT_EQ(c.plant(target.c_str(), lockPath().c_str()), 0) << c.planted;
        try {
            cardmodel::CardLock lock(Base, "calib-cli auto");
            ADD_FAILURE() << c.planted << " was taken";
        } catch (const cardmodel::CardBusy &) {
            ADD_FAILURE() << c.planted << " taken for a holder";
        } catch (const std::runtime_error &error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
        std::string kept;
        std::ifstream(target) >> kept;
        EXPECT_EQ(kept, "keep") << c.planted;
        ASSERT_EQ(unlink(lockPath().c_str()), 0);
    }
}

TEST_F(CardLockTest, WithoutAUsableFolderTheCardIsUnguardedAndSaysWhy)
{
    setenv("VELDRV_LOCK_DIR", (folder() + "/missing").c_str(), 1);
    cardmodel::CardLock lock(Base, "calib (trim step)");
    EXPECT_NE(lock.unguarded().find("no folder for card locks"), std::string::npos) << lock.unguarded();
    EXPECT_NE(lock.unguarded().find("/missing"), std::string::npos) << lock.unguarded();
}

TEST(BusyText, NamesWhatTheHolderWroteOrAnotherProgram)
{
    EXPECT_EQ(cardmodel::busyText(0xD800, "program=calib (trim step)\npid=77\nuser=ann\nsince=2026-12-16 14:02 UTC\n"),
              "the card at D800 is in use by calib (trim step) (process 77, user ann) since 2026-12-16 14:02 UTC");
    // The holder has not written its line yet, or could not.
    EXPECT_EQ(cardmodel::busyText(0xD800, ""), "the card at D800 is in use by another program");
}

} // namespace
