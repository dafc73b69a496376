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

// The meters announced within timeout, each once, described by the name they announce.
// Empty when no Avahi daemon runs (problem then says so, in one line).
std::vector<FoundMeter> findAnnouncedMeters(std::chrono::milliseconds timeout, std::string &problem);

} // namespace meter
