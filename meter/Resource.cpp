#include "Resource.h"

#include "Meter.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace meter {
namespace {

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
        const size_t close = text[start] == '[' ? text.find(']', start) : std::string::npos;
        const size_t end = text.find("::", close == std::string::npos ? start : close);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 2;
    }
}

[[noreturn]] void refuse(const std::string &text, const std::string &why)
{
    throw MeterError("meter resource \"" + text + "\" " + why +
                     "; use TCPIP::host[::port]::SOCKET, TCPIP::host::INSTR, /dev/usbtmcN, "
                     "ASRL/dev/ttyUSB0::INSTR or manual");
}

bool validHost(const std::string &host)
{
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
    });
}

bool digitsOnly(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

Resource parseResource(const std::string &text)
{
    Resource resource;
    const std::vector<std::string> parts = fields(text);
    const std::string first = upper(parts[0]);
    if (parts.size() == 1 && first == "MANUAL")
        return resource;
    if (first == "TCPIP" || first == "TCPIP0") {
        if (parts.size() < 3 || parts.size() > 4)
            refuse(text, "is not TCPIP::host[::port]::SOCKET or TCPIP::host::INSTR");
        if (!validHost(parts[1]))
            refuse(text, "has no valid host name or address");
        resource.host = parts[1];
        const std::string last = upper(parts.back());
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
            if (!digitsOnly(parts[2]) || parts[2].size() > 5 || std::stoi(parts[2]) < 1 || std::stoi(parts[2]) > 65535)
                refuse(text, "has no port number 1..65535");
            resource.port = std::stoi(parts[2]);
        }
        return resource;
    }
    if (parts.size() == 1 && text.rfind("/dev/usbtmc", 0) == 0 && digitsOnly(text.substr(11))) {
        resource.kind = Resource::Kind::Usbtmc;
        resource.device = text;
        return resource;
    }
    if (first.rfind("ASRL", 0) == 0) {
        if (parts.size() != 2 || upper(parts[1]) != "INSTR")
            refuse(text, "is not ASRL<device>::INSTR");
        const std::string device = parts[0].substr(4);
        if (device.rfind("/dev/", 0) != 0 || device.size() == 5 || device.find("..") != std::string::npos)
            refuse(text, "names no serial device under /dev");
        resource.kind = Resource::Kind::Serial;
        resource.device = device;
        return resource;
    }
    refuse(text, "is not one the program knows");
}

} // namespace meter
