/*
 * Examines folders and reads files for the history. entryStatus looks at a path without following
 * a link, whyUnsafeFolder turns that result into a reason, and requireSafeFolder turns the reason
 * into an exception. readHistoryFile makes its own checks on the descriptor it has opened, so it
 * needs no earlier look at the path.
 */
#include "HistoryFiles.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace autocal {

std::optional<struct stat> entryStatus(const std::filesystem::path &path)
{
    struct stat status{};
    // Any lstat failure gives nothing, not just a missing entry. errno is left as set, and
    // requireSafeFolder uses it for its message.
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return status;
}

std::string whyUnsafeFolder(const struct stat &status)
{
    if (S_ISLNK(status.st_mode))
        return "is a link";
    if (!S_ISDIR(status.st_mode))
        return "is not a folder";
    // Tested before the write bits; describeEntry relies on that order when it makes its exception
    // for folders of other users.
    if (status.st_uid != ::geteuid())
        return "belongs to user " + userName(status.st_uid);
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return "can be written by other users";
    return {};
}

void requireSafeFolder(const std::filesystem::path &folder)
{
    const auto status = entryStatus(folder);
    if (!status)
        throw std::runtime_error("Cannot read folder " + folder.string() + ": " + std::strerror(errno));
    if (const std::string why = whyUnsafeFolder(*status); !why.empty())
        throw std::runtime_error("the calibration history folder " + folder.string() + " " + why +
                                 "; it is not used, since whoever can change it decides what a restore writes "
                                 "(it must be a folder of your own that only you can write)");
}

std::string readHistoryFile(const std::filesystem::path &path, size_t limit)
{
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer. O_NOFOLLOW covers the
    // last part of the path only, so the folders above need their own check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ELOOP)
            throw std::runtime_error(path.string() + " is a link; the history is not read through links");
        throw std::runtime_error("Cannot open file " + path.string() + ": " + std::strerror(errno));
    }
    struct stat status{};
    std::string text;
    std::string problem;
    // Asks the open descriptor, not the path, so the file examined is the one read even if the
    // name is replaced meanwhile.
    if (::fstat(fd, &status) != 0)
        problem = "Cannot read file " + path.string() + ": " + std::strerror(errno);
    else if (!S_ISREG(status.st_mode))
        problem = path.string() + " is not a plain file";
    else if (static_cast<unsigned long long>(status.st_size) > limit)
        problem = path.string() + " is larger than it can be (" + std::to_string(status.st_size) + " bytes)";
    char buffer[8192];
    while (problem.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            problem = "Cannot read file " + path.string() + ": " + std::strerror(errno);
        else if (text.append(buffer, static_cast<size_t>(n)).size() > limit)
            problem = path.string() + " is larger than it can be";
    }
    ::close(fd);
    if (!problem.empty())
        throw std::runtime_error(problem);
    return text;
}

std::string userName(uid_t uid)
{
    if (const passwd *user = ::getpwuid(uid); user && user->pw_name)
        return user->pw_name;
    return std::to_string(uid);
}

} // namespace autocal
