/*
 * Owns at most one file descriptor and carries single values between host integers and the file.
 * open has to succeed before read or write is used, and both of these go through transferWhole,
 * which accepts only a full transfer.
 */
#include "ResourceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace veldrv {
namespace {

// One transfer of exactly size bytes, repeated only when a signal interrupted it.
template <typename Transfer>
bool transferWhole(Transfer transfer, size_t size, int &error)
{
    ssize_t done;
    while ((done = transfer()) < 0 && errno == EINTR) {
    }
    if (done == static_cast<ssize_t>(size))
        return true;
    // A short count is an error and is not continued: 2 bytes of 4 give EIO, since asking for the
    // rest would be a second port access.
    error = done < 0 ? errno : EIO;
    return false;
}

} // namespace

ResourceFile::~ResourceFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

// The source is left at -1, so its destructor closes nothing when a region moves into a vector.
ResourceFile::ResourceFile(ResourceFile &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

ResourceFile &ResourceFile::operator=(ResourceFile &&other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool ResourceFile::open(const std::string &path, int &error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    *this = ResourceFile();
    // The old file is closed only once the new one is open.
    m_fd = fd;
    return true;
}

// The kernel stores an inw result as a native u16 at the buffer, and so on for each width.
bool ResourceFile::read(uint32_t offset, PortWidth width, uint32_t &value, int &error) const
{
    unsigned char bytes[4];
    const size_t size = static_cast<size_t>(width);
    if (!transferWhole([&] { return pread(m_fd, bytes, size, offset); }, size, error))
        return false;
    if (width == PortWidth::Byte) {
        value = bytes[0];
    } else if (width == PortWidth::Word) {
        uint16_t word;
        std::memcpy(&word, bytes, sizeof word);
        value = word;
    } else {
        std::memcpy(&value, bytes, sizeof value);
    }
    return true;
}

bool ResourceFile::write(uint32_t offset, PortWidth width, uint32_t value, int &error) const
{
    unsigned char bytes[4];
    const size_t size = static_cast<size_t>(width);
    if (width == PortWidth::Byte) {
        bytes[0] = static_cast<uint8_t>(value);
    } else if (width == PortWidth::Word) {
        // Narrowing first picks the low half by value, 12345678 giving 5678, whatever the host's
        // byte order.
        const auto word = static_cast<uint16_t>(value);
        std::memcpy(bytes, &word, sizeof word);
    } else {
        std::memcpy(bytes, &value, sizeof value);
    }
    return transferWhole([&] { return pwrite(m_fd, bytes, size, offset); }, size, error);
}

} // namespace veldrv
