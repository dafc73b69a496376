/*
 * Finds USBTMC device files and matches them to USB identities. usbtmcDevices lists the files,
 * usbIdentity reads the identity behind one of them from sysfs, and usbtmcDeviceFor joins the two
 * to turn an identity into a path. Nothing is cached, so each call looks at the devices connected
 * at that moment. An attribute that cannot be read makes the identity absent; a search without a
 * match throws MeterError.
 */
#include "UsbtmcDevices.h"

#include "Meter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace meter {
namespace {

// The first line of a sysfs attribute file; nothing when it cannot be read.
std::optional<std::string> attribute(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    return line;
}

std::optional<unsigned> hexAttribute(const std::filesystem::path &file)
{
    const std::optional<std::string> text = attribute(file);
    // Checked before stoul, which throws on text without digits and would accept a sign or 0x:
    // 2A8D gives 10893, 0x2A8D is refused.
    if (!text || text->empty() || text->size() > 4 || text->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(*text, nullptr, 16));
}

} // namespace

std::vector<std::string> usbtmcDevices(const std::string &directory)
{
    std::vector<std::pair<unsigned long, std::string>> numbered;
    std::error_code error;
    // With error passed, a directory that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        const std::string digits = name.rfind("usbtmc", 0) == 0 ? name.substr(6) : "";
        // At most five digits, so stoul cannot overflow; a bare usbtmc is passed over.
        if (!digits.empty() && digits.size() < 6 && digits.find_first_not_of("0123456789") == std::string::npos)
            numbered.emplace_back(std::stoul(digits), entry.path().string());
    }
    // Sorts by number; by name, usbtmc10 would come before usbtmc2.
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> paths;
    for (auto &each : numbered)
        paths.push_back(std::move(each.second));
    return paths;
}

// sysClass/usbtmcN/device is the USB interface the driver took; the USB device holding the
// identity is its parent.
std::optional<UsbId> usbIdentity(const std::string &name, const std::string &sysClass)
{
    std::error_code error;
    // sysfs links devices symbolically; resolving the links first makes parent_path the parent in
    // the device tree and not sysClass/usbtmcN.
    const std::filesystem::path interface =
        std::filesystem::canonical(std::filesystem::path(sysClass) / name / "device", error);
    if (error)
        return std::nullopt;
    const std::filesystem::path device = interface.parent_path();
    const std::optional<unsigned> vendor = hexAttribute(device / "idVendor");
    const std::optional<unsigned> product = hexAttribute(device / "idProduct");
    const std::optional<std::string> serial = attribute(device / "serial");
    if (!vendor || !product || !serial)
        return std::nullopt;
    return UsbId{*vendor, *product, *serial};
}

std::string usbtmcDeviceFor(const UsbId &id, const std::string &resource, const std::string &devDirectory,
                            const std::string &sysClass)
{
    for (const std::string &path : usbtmcDevices(devDirectory)) {
        // An identity that could not be read is an empty optional and equals no id. Of two devices
        // with the same identity, the lower number wins.
        if (usbIdentity(std::filesystem::path(path).filename().string(), sysClass) == id)
            return path;
    }
    throw MeterError("cannot open the meter at " + resource +
                     ": no USB test-and-measurement device with that vendor, product and serial number is "
                     "connected (calib-cli meters lists those that are)");
}

std::string usbResourceText(const UsbId &id)
{
    char numbers[32];
    // Pads to four digits, so product 0x101 is written 0x0101.
    std::snprintf(numbers, sizeof numbers, "0x%04X::0x%04X", id.vendor, id.product);
    return "USB0::" + std::string(numbers) + "::" + id.serial + "::INSTR";
}

} // namespace meter
