// Meters that announce themselves on the LAN over multicast DNS service discovery, found
// through the system's Avahi daemon.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace meter {

struct FoundMeter {
    std::string resource;    // as openMeter takes it, e.g. "TCPIP::192.168.1.20::INSTR"
    std::string description; // what it says it is (*IDN?), or why it does not say
};

// The service types meters announce: SCPI lines on a raw socket, and LXI instruments (VXI-11).
inline constexpr const char *rawScpiService = "_scpi-raw._tcp";
inline constexpr const char *lxiService = "_lxi._tcp";

// The resource of an announced service: TCPIP::address::port::SOCKET for a raw SCPI socket,
// TCPIP::address::INSTR for an LXI instrument; an IPv6 address in brackets.
std::string announcedResource(const std::string &type, const std::string &address, int port);

// One address a service was resolved to, as multicast DNS reports it: a meter is resolved once
// per interface and address family it is seen on.
struct AnnouncedService {
    std::string type;      // rawScpiService or lxiService
    std::string name;      // the name it announces, e.g. "Bench DMM"
    std::string host;      // the host name it is on, e.g. "dmm-17.local"
    int port = 0;
    std::string address;   // without brackets or scope: "10.0.0.5", "2001:db8::5", "fe80::5"
    std::string interface; // the interface it was seen on, e.g. "eth0"
};

// One entry per meter (type, name, host and port) at its best address: IPv4, else a global
// IPv6 address, else a link-local one with the interface it was seen on as its scope
// ("[fe80::5%eth0]"), without which it cannot be reached. Meters in the order first seen.
std::vector<FoundMeter> oneEntryPerMeter(const std::vector<AnnouncedService> &services);

// The meters announced within timeout, each once, described by the name they announce.
// Empty when no Avahi daemon runs (problem then says so, in one line).
std::vector<FoundMeter> findAnnouncedMeters(std::chrono::milliseconds timeout, std::string &problem);

} // namespace meter
