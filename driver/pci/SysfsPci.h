// Reading the PCI devices the kernel lists under sysfs: identifiers, addresses, I/O regions.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldrv {

// One I/O port region of a device, as the kernel assigned it.
struct IoRegion {
    int bar = 0;        // BAR number, 0..5
    uint32_t start = 0; // first port
    uint32_t end = 0;   // last port (inclusive)

    // True when all size ports from port on lie inside the region.
    bool contains(uint64_t port, uint32_t size) const { return port >= start && port + size - 1 <= end; }
    bool overlaps(const IoRegion &other) const { return start <= other.end && other.start <= end; }
};

// Orders devices the way the bus numbers them: domain, bus, device, function.
struct PciAddress {
    uint32_t domain = 0;
    uint32_t bus = 0;
    uint32_t device = 0;
    uint32_t function = 0;
    auto operator<=>(const PciAddress &) const = default;
};

struct PciDevice {
    std::string address;            // sysfs name, e.g. "0000:03:00.0"
    std::string folder;             // its sysfs folder
    uint32_t deviceId = 0;          // PCI device identifier
    std::vector<IoRegion> regions;  // its I/O regions, by BAR number
    int resourceError = 0;          // errno of reading its "resource" file, 0 when it was read
};

// A file of a device entry that could not be read, so the device could not be identified.
struct UnreadableFile {
    std::string path; // the file
    int error;        // errno of the attempt
};

// The I/O regions of a "resource" file: the first six lines are BARs 0 to 5, each
// "start end flags" in hexadecimal. Memory regions, unused BARs and malformed lines give none.
std::vector<IoRegion> parseIoRegions(std::string_view resourceText);

// The port file of one of the device's I/O BARs (0..5).
std::string resourceFilePath(const PciDevice &device, int bar);

// "dddd:bb:dd.f" as sysfs names a device; nothing for any other name.
std::optional<PciAddress> parsePciAddress(std::string_view name);

// A hexadecimal identifier: 1 to 4 digits, with or without "0x", surrounding blanks and a
// line end allowed (sysfs writes "0x48f0\n").
std::optional<uint32_t> parsePciId(std::string_view text);

// The lockdown mode a "kernel/security/lockdown" text marks as active ("[none] integrity
// confidentiality" gives "none"); empty when none is marked.
std::string activeLockdownMode(std::string_view lockdownText);

// The devices in devicesFolder with this vendor and a family device identifier, in PCI
// address order; unreadable receives each device entry whose identifiers could not be read.
// False, with problem set to one line, when the folder cannot be read.
bool findFamilyDevices(const std::string &devicesFolder, uint32_t vendor, std::vector<PciDevice> &devices,
                       std::vector<UnreadableFile> &unreadable, std::string &problem);

} // namespace veldrv
