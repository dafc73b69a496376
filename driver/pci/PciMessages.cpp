/*
 * Builds the text of each problem line and returns it without writing it anywhere. The public
 * functions share the helpers for card names, regions and error reasons, so a card or region looks
 * the same in every line. Each line ends with the consequence, such as the card being left out,
 * and that wording has to match what PciBackend does after reporting.
 */
#include "PciMessages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace veldrv {
namespace {

// Pads to four digits but does not cut: E80 becomes 0E80 and 1E800 stays 1E800. The buffer has
// room for all eight digits of a 32-bit value.
std::string hex4(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

std::string cardName(const PciDevice &device)
{
    return "card " + hex4(device.deviceId) + " at PCI " + device.address;
}

// "BAR 2 (E800-E8FF)"
std::string regionText(const IoRegion &region)
{
    // The longest possible text, with an 11-character BAR number and two 8-digit ports, is 35
    // characters and fits.
    char text[48];
    std::snprintf(text, sizeof text, "BAR %d (%04X-%04X)", region.bar, region.start, region.end);
    return text;
}

// Why a resourceN file refused us, and what the user can do about it.
std::string reasonAndRemedy(int error)
{
    // EACCES and EPERM both mean a refusal but need different remedies, so they must stay apart.
    // Other codes, including the EIO that ResourceFile sets for a short transfer, get only the
    // system's text.
    switch (error) {
    case EACCES:
        return "permission denied; install the udev rule 70-veldrv.rules, add your user to the group veldrv "
               "and log in again (README, \"Using a real card\")";
    case EPERM:
        return "not permitted: the kernel forbids port access to PCI devices (kernel lockdown, on with Secure "
               "Boot); turn Secure Boot off in the firmware set-up to use real cards";
    default:
        return std::strerror(error);
    }
}

} // namespace

std::string vendorMissingLine()
{
    return "veldrv: VELDRV_PCI_VENDOR is not set; set it to the card maker's PCI vendor identifier "
           "(hexadecimal, the first half of the [vendor:device] pair that \"lspci -nn\" shows), for example "
           "VELDRV_PCI_VENDOR=1a2b; "
           "no cards are available";
}

std::string vendorInvalidLine(std::string_view setting)
{
    // The setting is quoted untrimmed, exactly as given, so that stray characters in it can be
    // seen.
    return "veldrv: VELDRV_PCI_VENDOR=\"" + std::string(setting) +
           "\" is not a PCI vendor identifier (1 to 4 hexadecimal digits, for example 1a2b); no cards are available";
}

std::string deviceListLine(const std::string &problem)
{
    return "veldrv: " + problem + "; no cards are available";
}

std::string lockdownLine(const std::string &mode)
{
    return "veldrv: the kernel is in lockdown mode \"" + mode +
           "\", which forbids port access to PCI devices even for root; turn Secure Boot off in the firmware "
           "set-up (the kernel locks down under it) to use real cards; no cards are available";
}

std::string missingRegionLine(const PciDevice &device, int bar)
{
    char barText[16];
    std::snprintf(barText, sizeof barText, "BAR %d", bar);
    return "veldrv: " + cardName(device) + " has no I/O region in " + barText + "; the card is left out";
}

std::string unreadableDeviceLine(const UnreadableFile &file)
{
    return "veldrv: cannot read " + file.path + ": " + std::strerror(file.error) +
           "; a card there cannot be recognised and is left out";
}

std::string unreadableResourceLine(const PciDevice &device, int error)
{
    // The path is put together here again and must stay the one findFamilyDevices reads.
    return "veldrv: cannot read " + device.folder + "/resource of " + cardName(device) + ": " +
           std::strerror(error) + "; the card is left out";
}

std::string regionTooHighLine(const PciDevice &device, const IoRegion &region)
{
    return "veldrv: " + cardName(device) + " has its I/O region in " + regionText(region) +
           ", beyond the 16-bit ports (up to FFFF) the programs address; the card is left out";
}

std::string overlapLine(const PciDevice &device, const IoRegion &region, const PciDevice &otherDevice,
                        const IoRegion &otherRegion)
{
    // Compares addresses rather than objects, because a stored card holds its own copy of the
    // device. An address is the name of a sysfs entry, so it is unique within the folder. A clash
    // inside one card then reads "its own BAR 2 (E800-E8FF)".
    const std::string other = device.address == otherDevice.address
                                  ? "its own " + regionText(otherRegion)
                                  : regionText(otherRegion) + " of " + cardName(otherDevice);
    return "veldrv: " + cardName(device) + " has its I/O region in " + regionText(region) + ", which overlaps " +
           other + "; the card is left out";
}

std::string openFailureLine(const PciDevice &device, const std::string &path, int error)
{
    return "veldrv: cannot open " + path + " of " + cardName(device) + ": " + reasonAndRemedy(error) +
           "; the card is left out";
}

std::string accessFailureLine(const std::string &path, uint32_t port, int error)
{
    // The port is the absolute one, not the file offset. For an access that was split into bytes
    // it is the port of the byte that failed.
    return "veldrv: port " + hex4(port) + " through " + path + " failed: " + reasonAndRemedy(error) +
           "; its region reads FF and takes no writes from now on";
}

} // namespace veldrv
