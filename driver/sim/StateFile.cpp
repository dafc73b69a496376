#include "StateFile.h"

#include "Messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldrv {
namespace {

std::string errorText(int error) { return std::strerror(error); }

bool writeFully(int fd, std::span<const uint8_t> data)
{
    off_t offset = 0;
    while (!data.empty()) {
        const ssize_t written = pwrite(fd, data.data(), data.size(), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data = data.subspan(static_cast<size_t>(written));
        offset += written;
    }
    return true;
}

// Why the entry is not a file the library may use, or empty when it is.
std::string whyDamaged(const struct stat &info, size_t size)
{
    if (S_ISLNK(info.st_mode))
        return "is a symbolic link";
    if (!S_ISREG(info.st_mode))
        return "is not a regular file";
    if (info.st_uid != geteuid())
        return "belongs to another user";
    if (info.st_nlink != 1)
        return "has other names as well";
    if (static_cast<uint64_t>(info.st_size) != size)
        return "had " + std::to_string(info.st_size) + " bytes instead of " + std::to_string(size);
    return {};
}

bool sameEntry(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Renames the entry to "NAME.damaged-TIME" without replacing anything; the new name, or empty
// with error set.
std::string renameAside(const StateFolder &folder, const std::string &name, std::string &error)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string stem = name + ".damaged-" + stamp;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        if (renameat2(folder.fd(), name.c_str(), folder.fd(), aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST) {
            error = "cannot rename " + folder.file(name) + " aside: " + errorText(errno);
            return {};
        }
    }
    error = "cannot rename " + folder.file(name) + " aside: too many damaged copies";
    return {};
}

// A new file of this user under a temporary name beside name, open for writing; -1 with error
// set when none can be made.
int createTemporary(const StateFolder &folder, const std::string &name, std::string &temporary, std::string &error)
{
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".new-%d-%lx-%u", static_cast<int>(getpid()),
                      static_cast<unsigned long>(now.tv_nsec), attempt);
        temporary = name + suffix;
        fd = openat(folder.fd(), temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        error = "cannot create " + folder.file(temporary) + ": " + errorText(errno);
    return fd;
}

// Puts a complete new file under name: written under a temporary name first and linked in, so
// no other process ever sees it half-written and one made meanwhile by another is kept.
bool createComplete(const StateFolder &folder, const std::string &name, std::span<const uint8_t> contents,
                    std::string &error)
{
    std::string temporary;
    const int fd = createTemporary(folder, name, temporary, error);
    if (fd < 0)
        return false;
    bool done = writeFully(fd, contents);
    if (!done)
        error = "cannot write " + folder.file(temporary) + ": " + errorText(errno);
    else if (linkat(folder.fd(), temporary.c_str(), folder.fd(), name.c_str(), 0) != 0 && errno != EEXIST) {
        error = "cannot create " + folder.file(name) + ": " + errorText(errno);
        done = false;
    }
    close(fd);
    unlinkat(folder.fd(), temporary.c_str(), 0);
    return done;
}

// Renames the entry judged (info) as damaged aside, saying so with what happens instead; one
// another process put there meanwhile stays. False with error set when it cannot be moved.
bool setAside(const StateFolder &folder, const std::string &name, const struct stat &info, const std::string &why,
              const std::string &instead, std::string &error)
{
    struct stat now{};
    if (fstatat(folder.fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(info, now))
        return true;
    const std::string aside = renameAside(folder, name, error);
    if (aside.empty())
        return false;
    report("veldrv: " + folder.file(name) + " " + why + "; it is kept as " + folder.file(aside) + " and " + instead);
    return true;
}

// The descriptor of name when it is a usable file; -1 with why set when it is not, or with
// error set when it cannot be looked at. info receives what the name held.
int openIfUsable(const StateFolder &folder, const std::string &name, size_t size, struct stat &info, std::string &why,
                 std::string &error)
{
    if (fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            error = "cannot look at " + folder.file(name) + ": " + errorText(errno);
        return -1;
    }
    // Looked at before opening, so a planted device or pipe is never opened at all.
    if (why = whyDamaged(info, size); !why.empty())
        return -1;
    const int fd = openat(folder.fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + folder.file(name) + ": " + errorText(errno);
        return -1;
    }
    struct stat opened{};
    if (fstat(fd, &opened) != 0 || !sameEntry(info, opened) || !(why = whyDamaged(opened, size)).empty()) {
        if (why.empty())
            why = "was replaced while it was opened";
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int openStateFile(const StateFolder &folder, const std::string &name, std::span<const uint8_t> contents,
                  std::string &error)
{
    // A few rounds at most: another process may create or replace the file meanwhile.
    for (int round = 0; round < 4; ++round) {
        struct stat info{};
        std::string why;
        const int fd = openIfUsable(folder, name, contents.size(), info, why, error);
        if (fd >= 0) {
            if (const int failed = posix_fallocate(fd, 0, static_cast<off_t>(contents.size())); failed != 0) {
                error = "cannot reserve space for " + folder.file(name) + ": " + errorText(failed);
                close(fd);
                return -1;
            }
            return fd;
        }
        if (!error.empty())
            return -1;
        if (!why.empty() && !setAside(folder, name, info, why, "a fresh one is made", error))
            return -1;
        if (!createComplete(folder, name, contents, error))
            return -1;
    }
    error = "cannot open " + folder.file(name) + ": it keeps being replaced by another process";
    return -1;
}

StateRead readStateFile(const StateFolder &folder, const std::string &name, std::span<uint8_t> contents,
                        const std::function<bool(std::span<const uint8_t>)> &accept, struct stat &identity,
                        std::string &error)
{
    std::string why;
    const int fd = openIfUsable(folder, name, contents.size(), identity, why, error);
    if (fd < 0 && !error.empty())
        return StateRead::Failed;
    if (fd < 0 && why.empty())
        return StateRead::Missing;
    if (fd >= 0) {
        ssize_t got = 0;
        while ((got = pread(fd, contents.data(), contents.size(), 0)) < 0 && errno == EINTR) {
        }
        const int readError = errno;
        close(fd);
        if (got < 0) {
            error = "cannot read " + folder.file(name) + ": " + errorText(readError);
            return StateRead::Failed;
        }
        if (static_cast<size_t>(got) == contents.size() && accept(contents))
            return StateRead::Read;
        why = "is not in the expected layout";
    }
    return setAside(folder, name, identity, why, "it counts as missing", error) ? StateRead::Missing
                                                                               : StateRead::Failed;
}

bool replaceStateFile(const StateFolder &folder, const std::string &name, std::span<const uint8_t> contents,
                      std::string &error)
{
    std::string temporary;
    const int fd = createTemporary(folder, name, temporary, error);
    if (fd < 0)
        return false;
    bool done = writeFully(fd, contents) && fsync(fd) == 0;
    if (!done)
        error = "cannot write " + folder.file(temporary) + ": " + errorText(errno);
    else if (renameat(folder.fd(), temporary.c_str(), folder.fd(), name.c_str()) != 0) {
        error = "cannot replace " + folder.file(name) + ": " + errorText(errno);
        done = false;
    }
    close(fd);
    if (!done)
        unlinkat(folder.fd(), temporary.c_str(), 0);
    return done;
}

bool removeStateFile(const StateFolder &folder, const std::string &name, std::string &error)
{
    if (unlinkat(folder.fd(), name.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    error = "cannot remove " + folder.file(name) + ": " + errorText(errno);
    return false;
}

} // namespace veldrv
