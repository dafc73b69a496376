#include "CalibrationStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldrv {
namespace {

void complain(const std::string &line)
{
    std::fprintf(stderr, "veldrv: %s\n", line.c_str());
}

std::string errnoText() { return std::strerror(errno); }

bool writeFully(int fd, const uint8_t *data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = pwrite(fd, data, size, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

// Publishes a complete new file under path: written to a temporary file first and linked in,
// so no other process ever sees it half-written and one created meanwhile is kept.
bool createComplete(const std::string &path, const CalibrationBlock &block, std::string &error)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + errnoText();
        return false;
    }
    bool done = fchmod(fd, 0600) == 0 && writeFully(fd, block.data(), block.size(), 0);
    if (!done)
        error = "cannot write " + temporary + ": " + errnoText();
    else if (link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        error = "cannot create " + path + ": " + errnoText();
        done = false;
    }
    close(fd);
    unlink(temporary.c_str());
    return done;
}

} // namespace

CalibrationStore::CalibrationStore(std::string path, const CalibrationBlock &factory)
    : m_path(std::move(path)), m_factory(factory), m_memory(factory)
{
    if (!m_path.empty())
        open();
}

CalibrationStore::~CalibrationStore()
{
    if (m_fd >= 0)
        close(m_fd);
}

void CalibrationStore::open()
{
    std::string error;
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0 && errno == ENOENT) {
        if (createComplete(m_path, m_factory, error))
            m_fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (m_fd < 0) {
        complain((error.empty() ? "cannot open " + m_path + ": " + errnoText() : error) +
                 "; the calibration block is kept in memory only");
        return;
    }
    struct stat info{};
    if (fstat(m_fd, &info) != 0 || info.st_size != calibrationBlockSize) {
        char size[32];
        std::snprintf(size, sizeof size, "%lld", static_cast<long long>(info.st_size));
        // Rebuilt in place, so a process that has the file open keeps seeing it.
        if (ftruncate(m_fd, calibrationBlockSize) != 0 || !writeAll(m_factory)) {
            complain("cannot rebuild " + m_path + ": " + errnoText() + "; the calibration block is kept in memory only");
            close(m_fd);
            m_fd = -1;
            return;
        }
        complain(m_path + " had " + size + " bytes instead of 256; rebuilt from factory contents");
    }
}

bool CalibrationStore::writeAll(const CalibrationBlock &block)
{
    return writeFully(m_fd, block.data(), block.size(), 0);
}

uint8_t CalibrationStore::read(int offset) const
{
    if (m_fd < 0)
        return m_memory[offset];
    uint8_t value = 0;
    while (pread(m_fd, &value, 1, offset) < 0 && errno == EINTR) {
    }
    return value;
}

void CalibrationStore::write(int offset, uint8_t value)
{
    if (m_fd < 0)
        m_memory[offset] = value;
    else if (!writeFully(m_fd, &value, 1, offset))
        complain("cannot write " + m_path + ": " + errnoText());
}

CalibrationBlock CalibrationStore::block() const
{
    if (m_fd < 0)
        return m_memory;
    CalibrationBlock block{};
    while (pread(m_fd, block.data(), block.size(), 0) < 0 && errno == EINTR) {
    }
    return block;
}

void CalibrationStore::resetToFactory()
{
    if (m_fd < 0)
        m_memory = m_factory;
    else if (!writeAll(m_factory))
        complain("cannot write " + m_path + ": " + errnoText());
}

} // namespace veldrv
