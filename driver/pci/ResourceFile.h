// One open sysfs "resourceN" file of an I/O BAR: every access is a single pread or pwrite of
// exactly 1, 2 or 4 bytes, which the kernel turns into one inb/inw/inl or outb/outw/outl at
// the region's start plus the file offset.
#pragma once

#include "Backend.h"

#include <cstdint>
#include <string>

namespace veldrv {

class ResourceFile {
public:
    ResourceFile() = default;
    ~ResourceFile();
    ResourceFile(ResourceFile &&other) noexcept;
    ResourceFile &operator=(ResourceFile &&other) noexcept;
    ResourceFile(const ResourceFile &) = delete;
    ResourceFile &operator=(const ResourceFile &) = delete;

    // Opens path for reading and writing; on failure the file stays closed and error holds errno.
    bool open(const std::string &path, int &error);

    // The value in the low bytes, in the host's byte order as the kernel's port access gives
    // it. On failure error holds errno (EIO when the kernel transferred fewer bytes).
    bool read(uint32_t offset, PortWidth width, uint32_t &value, int &error) const;
    bool write(uint32_t offset, PortWidth width, uint32_t value, int &error) const;

private:
    int m_fd = -1; // the open file, or -1
};

} // namespace veldrv
