/*
 * Reads a resource string into a kind plus the host and port, device path or USB numbers that kind
 * needs. parseResource splits the text at "::" and tries one family of forms after another by the
 * first field; a family that recognises its prefix either returns a filled Resource or throws
 * MeterError. Only the text is judged: no device or host is looked up, so an accepted string can
 * still name a meter that is absent. Keywords match in any case, while hosts, paths and serial
 * numbers stay as typed.
 */
#include "Resource.h"

#include "Meter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace meter {
namespace {

// The lambda takes unsigned char because std::toupper is undefined for negative char values.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The fields between "::", which an IPv6 address in brackets may hold itself.
std::vector<std::string> fields(const std::string &text)
{
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        // For a field that opens with a bracket the search for "::" starts at the closing one:
        // "TCPIP::[::1]::5025::SOCKET" gives "TCPIP", "[::1]", "5025" and "SOCKET". Empty text
        // still gives one empty field, so callers may read parts[0] unchecked.
        const size_t close = text[start] == '[' ? text.find(']', start) : std::string::npos;
        const size_t end = text.find("::", close == std::string::npos ? start : close);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 2;
    }
}

// why continues the sentence after the quoted text, so it begins with a verb: "has no valid serial
// number".
[[noreturn]] void refuse(const std::string &text, const std::string &why)
{
    throw MeterError("meter resource \"" + text + "\" " + why +
                     "; use TCPIP::host[::port]::SOCKET, TCPIP::host::INSTR, /dev/usbtmcN, "
                     "USB0::vendor::product::serial::INSTR, ASRL/dev/ttyUSB0::INSTR, ASRLn::INSTR or manual");
}

bool allOf(const std::string &text, const char *others)
{
    // Empty text fails, which lets callers skip that test. The check for 0 is needed because
    // strchr also finds the terminator of others.
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](unsigned char c) {
        return std::isalnum(c) || (c != 0 && std::strchr(others, c));
    });
}

// A host name, an IPv4 address, or an IPv6 address in brackets; a link-local IPv6 address
// needs the interface it is reached through as its scope: [fe80::5%eth0].
bool validHost(const std::string &host)
{
    if (host.empty() || host.front() != '[')
        return allOf(host, ".-_");
    if (host.size() < 3 || host.back() != ']')
        return false;
    // "[fe80::5%eth0]" is checked as "fe80::5" and "eth0". Only the characters are tested, not
    // whether they form an address; a "%" with nothing after it fails, as allOf refuses empty
    // text.
    const std::string inside = host.substr(1, host.size() - 2);
    const size_t percent = inside.find('%');
    return allOf(inside.substr(0, percent), ":.") &&
           (percent == std::string::npos || allOf(inside.substr(percent + 1), ".-_"));
}

bool digitsOnly(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "127.0.0.1:5025" or "[::1]:5025" as host and port: a port written the URL way. An IPv6
// address is in brackets, so a colon after a name or after the brackets begins a port.
std::optional<std::pair<std::string, std::string>> gluedPort(const std::string &host)
{
    // In "[::1]" the last colon is followed by "1]", which is not all digits, so an address
    // without a port is not split.
    const size_t colon = host.rfind(':');
    if (colon == std::string::npos || !digitsOnly(host.substr(colon + 1)))
        return std::nullopt;
    const std::string name = host.substr(0, colon);
    const bool bracketed = name.size() > 2 && name.front() == '[' && name.back() == ']';
    if (name.empty() || (!bracketed && name.find(':') != std::string::npos))
        return std::nullopt;
    return std::pair(name, host.substr(colon + 1));
}

// A USB vendor or product number: 0x2A8D in hexadecimal, or 10893 in decimal.
std::optional<unsigned> usbNumber(const std::string &text)
{
    const bool hex = text.size() > 2 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0);
    const std::string digits = hex ? text.substr(2) : text;
    // The length limit keeps std::stoul within range. Five decimal digits can still exceed 16
    // bits, so "70000" passes here and is turned down by the last check.
    if (digits.empty() || digits.size() > (hex ? 4 : 5) ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long value = std::stoul(digits, nullptr, hex ? 16 : 10);
    return value <= 0xFFFF ? std::optional<unsigned>(static_cast<unsigned>(value)) : std::nullopt;
}

bool isUsbBoard(const std::string &first)
{
    // Expects upper-case text. A board number, as in "USB0", is accepted but not kept.
    return first.rfind("USB", 0) == 0 && (first.size() == 3 || digitsOnly(first.substr(3)));
}

} // namespace

// Text of blanks alone becomes empty. parseResource does not trim by itself: " manual" with its
// blank matches none of its forms.
std::string trimmedResource(const std::string &text)
{
    const char *const blanks = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(blanks);
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(blanks) + 1 - first);
}

Resource parseResource(const std::string &text)
{
    Resource resource;
    const std::vector<std::string> parts = fields(text);
    const std::string first = upper(parts[0]);
    // The Resource is returned untouched, so its default kind has to be Manual for openMeter to
    // take that case.
    if (parts.size() == 1 && first == "MANUAL")
        return resource;
    if (first == "TCPIP" || first == "TCPIP0") {
        if (parts.size() < 3 || parts.size() > 4)
            refuse(text, "is not TCPIP::host[::port]::SOCKET or TCPIP::host::INSTR");
        if (const auto glued = gluedPort(parts[1]))
            throw MeterError("meter resource \"" + text + "\" has the port after the host with ':'; the form is " +
                             "TCPIP::HOST::PORT::SOCKET: TCPIP::" + glued->first + "::" + glued->second + "::SOCKET");
        if (!validHost(parts[1]))
            refuse(text, "has no valid host name or address");
        resource.host = parts[1];
        const std::string last = upper(parts.back());
        // Must precede the INSTR branch, where "TCPIP::host::hislip0::INSTR" would be refused
        // merely as a device other than inst0.
        if (parts.size() == 4 && upper(parts[2]).rfind("HISLIP", 0) == 0)
            refuse(text, "names a HiSLIP device, and HiSLIP is not supported: reach the meter over VXI-11 "
                         "(TCPIP::host::INSTR) or its raw SCPI socket (TCPIP::host::port::SOCKET)");
        if (last == "INSTR") {
            // TCPIP::host::inst0::INSTR names the usual (and only supported) VXI-11 device.
            if (parts.size() == 4 && upper(parts[2]) != "INST0")
                refuse(text, "names a VXI-11 device other than inst0");
            resource.kind = Resource::Kind::Vxi11;
            return resource;
        }
        if (last != "SOCKET")
            refuse(text, "ends in neither ::SOCKET nor ::INSTR");
        resource.kind = Resource::Kind::RawSocket;
        resource.port = rawSocketPort;
        if (parts.size() == 4) {
            // Digits and length are tested first so that std::stoi cannot throw: at most 99999
            // reaches it, and the range check then turns down 0 and 65536.
            if (!digitsOnly(parts[2]) || parts[2].size() > 5 || std::stoi(parts[2]) < 1 || std::stoi(parts[2]) > 65535)
                refuse(text, "has no port number 1..65535");
            resource.port = std::stoi(parts[2]);
        }
        return resource;
    }
    // 11 is the length of "/dev/usbtmc"; the prefix test before it keeps substr within the text.
    // The path is matched as typed, and one without a number is refused.
    if (parts.size() == 1 && text.rfind("/dev/usbtmc", 0) == 0 && digitsOnly(text.substr(11))) {
        resource.kind = Resource::Kind::Usbtmc;
        resource.device = text;
        return resource;
    }
    if (isUsbBoard(first)) {
        if (parts.size() != 5 || upper(parts[4]) != "INSTR")
            refuse(text, "is not USB0::vendor::product::serial::INSTR");
        const std::optional<unsigned> vendor = usbNumber(parts[1]);
        const std::optional<unsigned> product = usbNumber(parts[2]);
        if (!vendor || !product)
            refuse(text, "has no USB vendor and product number (such as 0x2A8D)");
        // findMeters relies on this refusal: a device whose serial number holds another character
        // is listed by its path instead.
        if (parts[3].empty() || !std::all_of(parts[3].begin(), parts[3].end(), [](unsigned char c) {
                return std::isalnum(c) || c == '-' || c == '_' || c == '.';
            }))
            refuse(text, "has no valid serial number");
        resource.kind = Resource::Kind::Usbtmc;
        resource.usb = {*vendor, *product, parts[3]};
        return resource;
    }
    if (first.rfind("ASRL", 0) == 0) {
        if (parts.size() != 2 || upper(parts[1]) != "INSTR")
            refuse(text, "is not ASRL<device>::INSTR");
        // Taken from parts[0], not from the upper-cased first, because device paths are
        // case-sensitive.
        const std::string number = parts[0].substr(4);
        if (digitsOnly(number)) {
            // Serial port n is /dev/ttyS(n-1), as COM1 is the first.
            if (number.size() > 3 || std::stoi(number) < 1)
                refuse(text, "has no serial port number from 1 (ASRL1::INSTR is /dev/ttyS0)");
            resource.kind = Resource::Kind::Serial;
            resource.device = "/dev/ttyS" + std::to_string(std::stoi(number) - 1);
            return resource;
        }
        const std::string device = parts[0].substr(4);
        // A size of 5 is "/dev/" with no name after it. Refusing ".." keeps a path such as
        // "/dev/../tmp/x" from leading out of /dev.
        if (device.rfind("/dev/", 0) != 0 || device.size() == 5 || device.find("..") != std::string::npos)
            refuse(text, "names no serial device under /dev");
        resource.kind = Resource::Kind::Serial;
        resource.device = device;
        return resource;
    }
    refuse(text, "is not one the program knows");
}

} // namespace meter
