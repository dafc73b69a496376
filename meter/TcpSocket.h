// A TCP connection to a meter on the LAN, by host name or address: an IPv6 address in brackets,
// a link-local one with its interface as scope ("[fe80::5%eth0]").
#pragma once

#include <chrono>
#include <string>

namespace meter {

// The connected socket, non-blocking, kept alive while idle (TCP keepalive, so that firewalls
// keep it); throws MeterError naming resource and the reason.
int connectTcpSocket(const std::string &host, int port, const std::string &resource,
                     std::chrono::milliseconds timeout);

} // namespace meter
