/*
 * Finds the family's devices of one vendor in a sysfs folder and turns their text files into typed
 * values. findFamilyDevices walks the entries, takes the address from the name, filters on the two
 * identifiers, and then reads the regions from the resource file. The number parsers accept a text
 * only as a whole, so a malformed one yields no value instead of a partial one. Read errors are
 * handed back to the caller, and nothing is printed here.
 */
#include "SysfsPci.h"

#include "PciLayout.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace veldrv {
namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of blanks alone must stop here, since substr with npos as its start would throw.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string_view withoutHexPrefix(std::string_view text)
{
    // A bare "0x" keeps its prefix and so fails later as a number.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    return text;
}

// The whole text as one hexadecimal number, "0x" allowed in front.
std::optional<uint64_t> parseHex(std::string_view text)
{
    text = withoutHexPrefix(text);
    uint64_t value = 0;
    // from_chars stops at the first character it cannot use, so "12g" is caught by comparing end
    // with the end of the text. A value over 64 bits comes back as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Exactly minDigits to maxDigits hexadecimal digits and nothing else.
std::optional<uint32_t> hexDigits(std::string_view text, size_t minDigits, size_t maxDigits)
{
    if (text.size() < minDigits || text.size() > maxDigits ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return std::nullopt;
    // The dereference relies on the check above, which leaves only digits, and on callers asking
    // for at least 1 and at most 8 of them, which also fit 32 bits.
    return static_cast<uint32_t>(*parseHex(text));
}

std::optional<IoRegion> parseRegionLine(int bar, const std::string &line)
{
    std::istringstream fields(line);
    std::string startText, endText, flagsText, extra;
    // A line must hold exactly three fields. "0xe800 0xe8ff 0x40101" gives E800-E8FF, because
    // 40101 contains the flag 100.
    if (!(fields >> startText >> endText >> flagsText) || fields >> extra)
        return std::nullopt;
    const auto start = parseHex(startText), end = parseHex(endText), flags = parseHex(flagsText);
    if (!start || !end || !flags || !(*flags & ioResourceFlag))
        return std::nullopt;
    // A region starting at 0 is taken as none. With start <= end <= UINT32_MAX the casts below
    // lose nothing.
    if (*start == 0 || *end < *start || *end > UINT32_MAX)
        return std::nullopt;
    return IoRegion{bar, static_cast<uint32_t>(*start), static_cast<uint32_t>(*end)};
}

// The whole of a small sysfs text file; nothing, with error set to errno, when it cannot be read.
std::optional<std::string> readSmallFile(const std::string &path, int &error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    std::string text;
    char buffer[512];
    ssize_t got;
    // An interrupted read is tried again; the loop ends at the end of the file (0) or on another
    // error.
    while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
    // errno is saved before close, which may change it.
    error = got < 0 ? errno : 0;
    close(fd);
    if (got < 0)
        return std::nullopt;
    return text;
}

bool isFamilyDevice(uint32_t deviceId)
{
    return std::find(familyDeviceIds.begin(), familyDeviceIds.end(), deviceId) != familyDeviceIds.end();
}

} // namespace

std::vector<IoRegion> parseIoRegions(std::string_view resourceText)
{
    std::vector<IoRegion> regions;
    std::istringstream lines{std::string(resourceText)};
    std::string line;
    // bar counts every line, including those that give no region, so an I/O region on the third
    // line is BAR 2 whatever the first two hold.
    for (int bar = 0; bar < barCount && std::getline(lines, line); ++bar)
        if (const auto region = parseRegionLine(bar, line))
            regions.push_back(*region);
    return regions;
}

std::string resourceFilePath(const PciDevice &device, int bar)
{
    // Works for single-digit BAR numbers only; parseIoRegions yields 0 to 5.
    return device.folder + "/resource" + static_cast<char>('0' + bar);
}

std::optional<PciAddress> parsePciAddress(std::string_view name)
{
    // Domain (4 or more digits), bus (2), device (2), function (1): "0000:03:00.0".
    const auto colon1 = name.find(':');
    // If the first colon is missing, npos + 1 wraps to 0 and the search simply starts again; the
    // test below rejects the name.
    const auto colon2 = name.find(':', colon1 + 1);
    const auto dot = name.find('.', colon2 + 1);
    if (colon1 == std::string_view::npos || colon2 == std::string_view::npos || dot == std::string_view::npos)
        return std::nullopt;
    const auto domain = hexDigits(name.substr(0, colon1), 4, 8);
    const auto bus = hexDigits(name.substr(colon1 + 1, colon2 - colon1 - 1), 2, 2);
    const auto device = hexDigits(name.substr(colon2 + 1, dot - colon2 - 1), 2, 2);
    const auto function = hexDigits(name.substr(dot + 1), 1, 1);
    if (!domain || !bus || !device || !function)
        return std::nullopt;
    return PciAddress{*domain, *bus, *device, *function};
}

std::optional<uint32_t> parsePciId(std::string_view text)
{
    // Trimming comes first because sysfs files end in a newline: "0x1a2b\n" and "1a2b" both give
    // 1A2B, while five digits are refused.
    return hexDigits(withoutHexPrefix(trimmed(text)), 1, 4);
}

std::string activeLockdownMode(std::string_view lockdownText)
{
    const auto open = lockdownText.find('[');
    const auto close = lockdownText.find(']', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos)
        return {};
    // "none [integrity] confidentiality" has its brackets at 5 and 15, so the 9 characters from 6
    // on give "integrity".
    return std::string(lockdownText.substr(open + 1, close - open - 1));
}

bool findFamilyDevices(const std::string &devicesFolder, uint32_t vendor, std::vector<PciDevice> &devices,
                       std::vector<UnreadableFile> &unreadable, std::string &problem)
{
    namespace fs = std::filesystem;
    std::error_code listError;
    fs::directory_iterator entries(devicesFolder, listError);
    if (listError) {
        problem = "cannot read the PCI device list " + devicesFolder + ": " + listError.message();
        return false;
    }
    std::vector<std::pair<PciAddress, PciDevice>> found;
    for (const auto &entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string folder = entry.path().string();
        const auto address = parsePciAddress(name);
        if (!address)
            continue;
        // A device whose identifiers cannot be read may well be one of ours: it is not passed over in silence.
        const auto identifier = [&](const char *file) -> std::optional<uint32_t> {
            int error = 0;
            const auto text = readSmallFile(folder + "/" + file, error);
            // Only a failed read is recorded. A file that reads well but holds no valid identifier
            // makes the device be skipped without a report.
            if (!text)
                unreadable.push_back({folder + "/" + file, error});
            return text ? parsePciId(*text) : std::nullopt;
        };
        // An empty optional never equals vendor, so a device with an unreadable vendor file is
        // skipped here. The device file is read only after the vendor matches.
        if (identifier("vendor") != vendor)
            continue;
        const auto deviceId = identifier("device");
        if (!deviceId || !isFamilyDevice(*deviceId))
            continue;
        PciDevice device{name, folder, *deviceId, {}, 0};
        // On failure the device is still kept, with no regions and the errno in resourceError, so
        // that addCard can report it.
        if (const auto resource = readSmallFile(folder + "/resource", device.resourceError))
            device.regions = parseIoRegions(*resource);
        found.push_back({*address, std::move(device)});
    }
    // Directory order is unspecified; sorting by address keeps the card numbers the same from run
    // to run while the devices stay the same.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // devices is replaced, whereas unreadable is only appended to.
    devices.clear();
    for (auto &each : found)
        devices.push_back(std::move(each.second));
    return true;
}

} // namespace veldrv
