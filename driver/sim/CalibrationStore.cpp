/*
 * Serves a calibration block from an open file, or from a memory copy when there is no usable
 * file. The constructor settles which, and the sign of the descriptor then steers each access.
 * File accesses carry their own offset, so they share no file position.
 */
#include "CalibrationStore.h"

#include "Messages.h"
#include "StateFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace veldrv {
namespace {

// Carries on after a partial write: if 100 of 256 bytes went out, the next round writes 156 from
// offset 100. An interrupted call is repeated, while any other error or a write of nothing ends in
// false.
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

} // namespace

CalibrationStore::CalibrationStore(const StateFolder *folder, const std::string &name, const CalibrationBlock &factory)
    : m_factory(factory), m_memory(factory)
{
    // The descriptor stays at -1 here, which selects the memory block already filled with the
    // factory contents.
    if (!folder)
        return;
    std::string error;
    m_fd = openStateFile(*folder, name, factory, error);
    if (m_fd < 0)
        report("veldrv: " + error + "; the calibration block is kept in memory only");
    else
        m_path = folder->file(name);
}

CalibrationStore::~CalibrationStore()
{
    if (m_fd >= 0)
        close(m_fd);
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
    // Only an interrupted read is repeated; after another failure, or at the end of the file,
    // value is still the 0 set above.
    while (pread(m_fd, &value, 1, offset) < 0 && errno == EINTR) {
    }
    return value;
}

void CalibrationStore::write(int offset, uint8_t value)
{
    if (m_fd < 0)
        m_memory[offset] = value;
    else if (!writeFully(m_fd, &value, 1, offset))
        report("veldrv: cannot write " + m_path + ": " + std::strerror(errno));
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

// Writes through the descriptor already open, so the file keeps its identity and other processes
// that have it open see the new contents.
void CalibrationStore::resetToFactory()
{
    if (m_fd < 0)
        m_memory = m_factory;
    else if (!writeAll(m_factory))
        report("veldrv: cannot write " + m_path + ": " + std::strerror(errno));
}

} // namespace veldrv
