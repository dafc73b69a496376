// A sysfs tree in a temporary folder, as the kernel shows PCI devices: per device a folder
// with "vendor", "device" and "resource" text files, and regular files standing in for the
// "resourceN" port files of its I/O regions.
#pragma once

#include "TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct FakeBar {
    int number;     // BAR 0..5
    uint64_t start; // first address
    uint64_t end;   // last address
    uint64_t flags; // 0x40101 for I/O, 0x40200 for memory
};

inline constexpr uint64_t ioFlags = 0x40101;
inline constexpr uint64_t memoryFlags = 0x40200;

// A family card as it usually appears: a memory BAR 0, a small I/O BAR 1, and 256 ports each
// in BAR 2 (registers, at base) and BAR 3 (calibration block).
inline std::vector<FakeBar> cardBars(uint32_t base, uint32_t bar3Base)
{
    return {{0, 0xFB000000, 0xFB0000FF, memoryFlags},
            {1, base - 0x800, base - 0x800 + 0x7F, ioFlags},
            {2, base, base + 0xFF, ioFlags},
            {3, bar3Base, bar3Base + 0xFF, ioFlags}};
}

class FakeSysfs {
public:
    FakeSysfs() { std::filesystem::create_directories(devices()); }

    const std::string &root() const { return m_root.path(); }
    std::string devices() const { return root() + "/bus/pci/devices"; }
    std::string folder(const std::string &address) const { return devices() + "/" + address; }
    std::string portFile(const std::string &address, int bar) const
    {
        return folder(address) + "/resource" + std::to_string(bar);
    }

    // Each I/O region's file holds one byte per port, patternByte(bar, offset).
    void addDevice(const std::string &address, const std::string &vendor, const std::string &device,
                   const std::vector<FakeBar> &bars)
    {
        std::filesystem::create_directories(folder(address));
        writeFile(folder(address) + "/vendor", vendor + "\n");
        writeFile(folder(address) + "/device", device + "\n");
        std::vector<FakeBar> lines(7, FakeBar{0, 0, 0, 0});
        for (const auto &bar : bars)
            lines[bar.number] = bar;
        std::string resource;
        for (const auto &line : lines) {
            char text[80];
            std::snprintf(text, sizeof text, "0x%016llx 0x%016llx 0x%016llx\n", (unsigned long long)line.start,
                          (unsigned long long)line.end, (unsigned long long)line.flags);
            resource += text;
        }
        writeFile(folder(address) + "/resource", resource);
        for (const auto &bar : bars) {
            if (!(bar.flags & 0x100))
                continue;
            std::string bytes;
            for (uint64_t offset = 0; offset <= bar.end - bar.start; ++offset)
                bytes += static_cast<char>(patternByte(bar.number, static_cast<int>(offset)));
            writeFile(portFile(address, bar.number), bytes);
        }
    }

    void setLockdown(const std::string &text)
    {
        std::filesystem::create_directories(root() + "/kernel/security");
        writeFile(root() + "/kernel/security/lockdown", text + "\n");
    }

    // Never FF, so a byte read from a file cannot be mistaken for a port nothing decodes.
    static uint8_t patternByte(int bar, int offset) { return static_cast<uint8_t>((bar * 0x31 + offset * 7) % 0xFF); }

private:
    TempDir m_root;
};
