#include "CardLock.h"

#include "HexText.h"
#include "UtcText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cardmodel {
namespace {

std::string userName()
{
    if (const passwd *entry = getpwuid(geteuid()))
        return entry->pw_name;
    return "uid " + std::to_string(geteuid());
}

bool usableFolder(const std::filesystem::path &folder)
{
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::runtime_error openError(const std::filesystem::path &path, const std::string &what)
{
    return std::runtime_error("cannot lock the card: " + path.string() + " " + what + "; nothing was written");
}

// Opens the lock file without following a link and without blocking. A file another user made
// is opened as it is: in a sticky folder the kernel may refuse O_CREAT on it.
int openLockFile(const std::filesystem::path &path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) // flock needs no write access; the holder's line is then not written
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0)
            return fd;
        if (errno == ELOOP)
            throw openError(path, "is a link, not a plain file; remove it");
        if (errno != ENOENT)
            throw openError(path, std::string("cannot be opened: ") + std::strerror(errno));
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::fchmod(fd, 0666); // whatever the umask: every user's programs open it
            return fd;
        }
        if (errno != EEXIST)
            throw openError(path, std::string("cannot be made: ") + std::strerror(errno));
    }
    throw openError(path, "keeps changing");
}

std::string readAll(int fd)
{
    char text[1024];
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    return got > 0 ? std::string(text, static_cast<size_t>(got)) : std::string();
}

} // namespace

std::filesystem::path lockFolder()
{
    if (const char *chosen = std::getenv("VELDRV_LOCK_DIR"); chosen && *chosen)
        return usableFolder(chosen) ? std::filesystem::path(chosen) : std::filesystem::path();
    for (const char *folder : {"/run/lock", "/var/lock", "/tmp"}) {
        if (usableFolder(folder))
            return folder;
    }
    return {};
}

std::string busyText(uint16_t cardBase, const std::string &lockFileText)
{
    std::map<std::string, std::string> fields;
    std::istringstream lines(lockFileText);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    std::string text = "the card at " + hexText(cardBase) + " is in use by ";
    if (fields["program"].empty() || fields["pid"].empty())
        return text + "another program";
    return text + fields["program"] + " (process " + fields["pid"] + ", user " + fields["user"] + ") since " +
           fields["since"];
}

CardLock::CardLock(uint16_t cardBase, const std::string &holder)
{
    const std::filesystem::path folder = lockFolder();
    if (folder.empty()) {
        const char *chosen = std::getenv("VELDRV_LOCK_DIR");
        m_unguarded = "no folder for card locks can be written (" +
                      std::string(chosen && *chosen ? chosen : "/run/lock, /var/lock, /tmp") +
                      "); other programs are not kept off the card";
        return;
    }
    const std::filesystem::path path = folder / ("kordel-card-" + hexText(cardBase) + ".lock");
    const int fd = openLockFile(path);
    // A second name of the file would be another file of somebody's that the holder's line
    // overwrites; checked on the file opened, which no later link can change.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw openError(path, "is not a plain file; remove it");
    }
    if (info.st_nlink != 1) {
        ::close(fd);
        throw openError(path, "has " + std::to_string(info.st_nlink) +
                                  " names (hard links): it may be another file; remove it");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const std::string text = readAll(fd);
        ::close(fd);
        if (error == EWOULDBLOCK)
            throw CardBusy(busyText(cardBase, text));
        throw openError(path, std::string("cannot be locked: ") + std::strerror(error));
    }
    m_fd = fd;
    const std::string line = "program=" + holder + "\npid=" + std::to_string(::getpid()) + "\nuser=" + userName() +
                             "\nsince=" + utcText(std::time(nullptr), "%Y-%m-%d %H:%M UTC") + "\n";
    if (::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, line.data(), line.size(), 0) < 0) {
        // Read-only or full: the lock holds all the same; a second comer reads "another program".
    }
}

CardLock::~CardLock()
{
    release();
}

CardLock::CardLock(CardLock &&other) noexcept
    : m_fd(other.m_fd)
    , m_unguarded(std::move(other.m_unguarded))
{
    other.m_fd = -1;
}

CardLock &CardLock::operator=(CardLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_unguarded = std::move(other.m_unguarded);
        other.m_fd = -1;
    }
    return *this;
}

void CardLock::release()
{
    if (m_fd < 0)
        return;
    // Emptied while still held, so no second comer reads a holder that has gone.
    if (::ftruncate(m_fd, 0) != 0) {
        // A read-only lock file keeps the last holder's line; the lock goes all the same.
    }
    ::close(m_fd);
    m_fd = -1;
}

} // namespace cardmodel
