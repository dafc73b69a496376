#include "CalImageFile.h"

#include "UserError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a file that is not a regular file is, for messages.
QString KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

// Opens without blocking (a named pipe would wait for its other end) and without becoming
// the controlling terminal; the caller checks with fstat what it opened.
int OpenWithoutBlocking(const QString &fileName, int flags)
{
    int fd;
    do
        fd = open(QFile::encodeName(fileName).constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAllAt(int fd, const uint8_t *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t written = pwrite(fd, data + done, size - done, off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

// Whether the file fd refers to is still the one examined as `expected`.
bool SameRegularFile(int fd, const struct stat &expected)
{
    struct stat now{};
    return fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == expected.st_dev
        && now.st_ino == expected.st_ino;
}

void ReplaceAtomically(const QString &fileName, const CalImage &image)
{
    QSaveFile file(fileName);
    // Unbuffered, so that a short write shows here: a buffered one can be lost in commit().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || file.write(reinterpret_cast<const char *>(image.data()), CalBlockSize) != CalBlockSize
        || !file.commit())
        throw UserError::CannotCreateFile(fileName);
}

void WriteInPlace(const QString &fileName, const struct stat &existing, const CalImage &image)
{
    // The copy proves that the disk takes the new contents before the old ones are overwritten.
    QTemporaryFile copy(QFileInfo(fileName).absolutePath() + QStringLiteral("/.")
                        + QFileInfo(fileName).fileName() + QStringLiteral(".XXXXXX"));
    if (!copy.open() || copy.write(reinterpret_cast<const char *>(image.data()), CalBlockSize) != CalBlockSize
        || !copy.flush() || fsync(copy.handle()) != 0)
        throw UserError::CannotCreateFile(fileName);

    const FileDescriptor fd(OpenWithoutBlocking(fileName, O_WRONLY));
    if (fd.get() < 0 || !SameRegularFile(fd.get(), existing) || !WriteAllAt(fd.get(), image.data(), CalBlockSize)
        || ftruncate(fd.get(), CalBlockSize) != 0 || fsync(fd.get()) != 0)
        throw UserError::CannotCreateFile(fileName);
}

} // namespace

void SaveCalImage(const QString &fileName, const CalImage &image)
{
    struct stat existing{};
    if (stat(QFile::encodeName(fileName).constData(), &existing) != 0) {
        ReplaceAtomically(fileName, image);   // a new file (or one the save will fail on)
        return;
    }
    if (!S_ISREG(existing.st_mode))
        throw UserError::CannotCreateFile(fileName);
    // Replacing would cut the file's other names off it or make it ours.
    if (existing.st_nlink > 1 || existing.st_uid != geteuid())
        WriteInPlace(fileName, existing, image);
    else
        ReplaceAtomically(fileName, image);
}

CalImage LoadCalImage(const QString &fileName)
{
    // A special file is refused before it is opened: opening a device can act on it.
    struct stat info{};
    if (stat(QFile::encodeName(fileName).constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        throw UserError(QStringLiteral("Cannot open file %1: it is %2, not a calibration image")
                            .arg(QDir::toNativeSeparators(fileName), KindOf(info.st_mode)));
    }
    const FileDescriptor fd(OpenWithoutBlocking(fileName, O_RDONLY));
    // fstat again: the name may have been given to another file in between.
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw UserError::CannotOpenFile(fileName);

    // Bytes after the block are ignored, so they are not read either.
    CalImage image{};
    int size = 0;
    while (size < CalBlockSize) {
        const ssize_t got = read(fd.get(), image.data() + size, size_t(CalBlockSize - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw UserError::CannotOpenFile(fileName);
        if (got == 0)
            break;
        size += int(got);
    }
    if (size < CalBlockSize) {
        throw UserError(QStringLiteral("The file %1 is not a calibration image: it holds %2 %3, "
                                       "a calibration image holds %4")
                            .arg(QDir::toNativeSeparators(fileName))
                            .arg(size)
                            .arg(size == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"))
                            .arg(CalBlockSize));
    }
    return image;
}
