#include "SettingsFile.h"

#include "DurableFile.h"
#include "HistoryFiles.h"

#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace autocal {
namespace {

std::string modeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Makes file private to this user before QSettings writes it: created 0600 when missing, else
// narrowed to 0600 when it is a plain file of this user's. Anything else is left for QSettings
// to report as it writes.
void makePrivate(const std::filesystem::path &file)
{
    try {
        if (!entryStatus(file.parent_path()))
            makePrivateFolders(file.parent_path());
    } catch (const std::runtime_error &) {
        return;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return;
    struct stat status{};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        (status.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    ::close(fd);
}

} // namespace

QSettings programSettings()
{
    return QSettings(QStringLiteral("Kordel"), QStringLiteral("calib"));
}

QSettings privateSettings()
{
    makePrivate(programSettings().fileName().toStdString());
    return programSettings();
}

std::string passwordFileProblem(const std::filesystem::path &file)
{
    const auto status = entryStatus(file);
    if (!status)
        return {};
    if (!S_ISREG(status->st_mode))
        return "is not a plain file";
    if (status->st_mode & 077)
        return "is open to other users (mode " + modeText(status->st_mode) + "); run chmod 600 " + file.string();
    return {};
}

} // namespace autocal
