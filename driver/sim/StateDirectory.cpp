/*
 * Chooses the path of the state folder from the environment, then creates, opens and checks it.
 * The descriptor is kept only after every check has passed, so an open StateFolder is one that was
 * accepted.
 */
#include "StateDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldrv {
namespace {

std::string homeDirectory()
{
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    // Covers a HOME that is unset or empty, by asking the user database for the real user's entry.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return ".";
}

bool isDirectory(const std::string &path)
{
    // stat follows links, so a link to a directory counts as one.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeDirectories(const std::string &path, std::string &error)
{
    // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b" once no slash is left.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        // EEXIST is let through since another process may have made the directory meanwhile; if
        // something else has the name, a later step fails on it.
        if (!part.empty() && !isDirectory(part) && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create the directory " + part + ": " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos)
            return true;
    }
}

// Anybody but the owner who can write the folder can plant links or files in it.
std::string whyUnsafe(const struct stat &info)
{
    if (info.st_uid != geteuid())
        return "belongs to another user";
    // Either write bit is enough to refuse: mode 0775 fails through its group bit, 0755 passes.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return "can be written by other users";
    return {};
}

} // namespace

std::string simStateDirectory()
{
    if (const char *dir = std::getenv("VELDRV_SIM_DIR"); dir && *dir)
        return dir;
    // A relative value is ignored, as it would depend on the current directory.
    if (const char *state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/veldrv-sim";
    return homeDirectory() + "/.local/state/veldrv-sim";
}

StateFolder::StateFolder(const std::string &path, std::string &error) : m_path(path)
{
    if (!makeDirectories(path, error))
        return;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOTDIR ? path + " is not a directory"
                                 : "cannot open the directory " + path + ": " + std::strerror(errno);
        return;
    }
    struct stat info{};
    // Asking the descriptor rather than the path judges the very folder that was opened, even if
    // the path is changed meanwhile.
    if (fstat(fd, &info) != 0) {
        error = "cannot read the directory " + path + ": " + std::strerror(errno);
        close(fd);
        return;
    }
    if (const std::string why = whyUnsafe(info); !why.empty()) {
        error = "the directory " + path + " " + why + ", who could redirect the cards' files (set VELDRV_SIM_DIR "
                "to a folder only you can write)";
        // The destructor closes only m_fd, which is still -1 here, so this path must close fd
        // itself.
        close(fd);
        return;
    }
    m_fd = fd;
}

StateFolder::~StateFolder()
{
    if (m_fd >= 0)
        close(m_fd);
}

} // namespace veldrv
