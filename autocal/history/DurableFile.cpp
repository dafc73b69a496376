/*
 * Turns POSIX calls into steps that are on disk once they return. Each change to a folder's
 * entries, whether a new folder, a rename or a removal, is followed by syncFolder on the parent,
 * because syncing a file does not cover its name. Failures go through fail, which throws with the
 * path and the errno text. Only the counter for temporary names is shared between calls.
 */
#include "DurableFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace autocal {
namespace {

[[noreturn]] void fail(const std::string &what, const std::filesystem::path &path, int error)
{
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over, leaving -1 so that the destructor does not close it again.
    // writeFileDurably closes by hand because it needs close's result.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// A new name or a rename lives in the folder's own data, which needs its own sync.
void syncFolder(const std::filesystem::path &folder)
{
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        fail("Cannot sync folder", folder, errno);
}

} // namespace

bool createPrivateFolder(const std::filesystem::path &folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0) {
        // Anything of that name gives false, a plain file included, so makePrivateFolders asks
        // again whether it is a folder.
        if (errno == EEXIST)
            return false;
        fail("Cannot create folder", folder, errno);
    }
    syncFolder(folder.parent_path());
    return true;
}

void makePrivateFolders(const std::filesystem::path &folder)
{
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return;
    const auto parent = folder.parent_path();
    // The root is its own parent, which ends the recursion there; a relative path ends with an
    // empty parent.
    if (!parent.empty() && parent != folder)
        makePrivateFolders(parent);
    // Made by someone else meanwhile is as good as made here.
    if (!createPrivateFolder(folder) && !std::filesystem::is_directory(folder, error))
        fail("Cannot create folder", folder, EEXIST);
}

void writeFileDurably(const std::filesystem::path &path, std::string_view data)
{
    static std::atomic<unsigned> counter{0};
    auto temporary = path;
    // The pid keeps processes apart and the counter keeps calls apart: the first write by process
    // 4242 uses "as-found.bin.tmp-4242-0".
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);

    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        fail("Cannot create file", path, errno);
    size_t written = 0;
    int error = 0;
    while (written < data.size() && error == 0) {
        const ssize_t n = ::write(fd.get(), data.data() + written, data.size() - written);
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            written += static_cast<size_t>(n);
    }
    // The data is synced before the rename; otherwise a power cut could leave the final name on a
    // file with missing contents. Each step runs only while error is 0, so the first failure is
    // the one reported.
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    if (error == 0 && ::close(fd.release()) != 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        fail("Cannot write file", path, error);
    }
    syncFolder(path.parent_path());
}

void removeFileDurably(const std::filesystem::path &path)
{
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT)
            return;
        fail("Cannot remove file", path, errno);
    }
    syncFolder(path.parent_path());
}

} // namespace autocal
