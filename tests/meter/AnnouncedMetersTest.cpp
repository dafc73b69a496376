// What multicast DNS reports of meters, one resolution per interface and address, made into one
// entry per meter at the address it is best reached by.
#include "AnnouncedMeters.h"

#include <gtest/gtest.h>

namespace {

using meter::AnnouncedService;

// Feeds lists of resolved services to oneEntryPerMeter and compares the resource strings it
// returns, in order. Raw and Lxi are the two service types a resolution can carry in these cases:
// the first leads to a SOCKET resource with its port, the second to an INSTR resource without one.
// The cases share one meter built by dmm(), and vary one thing at a time.
const std::string Raw = meter::rawScpiService;
const std::string Lxi = meter::lxiService;

// The same meter each time; only the address and the interface it was seen through differ, which
// must not make it a second entry.
AnnouncedService dmm(const std::string &address, const std::string &interface = "eth0")
{
    return {Raw, "Bench DMM", "dmm-17.local", 5025, address, interface};
}

struct DedupCase {
    const char *name;
    std::vector<AnnouncedService> resolved;
    std::vector<std::string> resources; // listed, in this order
};

class OneEntryPerMeter : public ::testing::TestWithParam<DedupCase> {};

TEST_P(OneEntryPerMeter, AtItsBestAddress)
{
    std::vector<std::string> listed;
    for (const meter::FoundMeter &found : meter::oneEntryPerMeter(GetParam().resolved)) {
        listed.push_back(found.resource);
        // rfind with position 0 can match only at the start, so this checks the prefix.
        EXPECT_EQ(found.description.rfind("announced as \"", 0), 0u) << found.description;
    }
    // Comparing whole vectors also catches a surplus entry and a wrong order.
    EXPECT_EQ(listed, GetParam().resources);
}

// A meter keeps the place where it was first seen, even if its better address arrives later:
// dmm-17 is seen first on link-local, so it stays ahead of dmm-18 though its IPv4 address comes
// last. Another host, port or service makes a separate entry. A link-local address is valid only
// on its link, so it is listed with its interface after a percent sign.
INSTANTIATE_TEST_SUITE_P(
    Resolutions, OneEntryPerMeter,
    ::testing::Values(
        DedupCase{"four_addresses_prefer_ipv4",
                  {dmm("fe80::5"), dmm("2001:db8::5"), dmm("10.0.0.5"), dmm("fe80::5", "wlan0")},
                  {"TCPIP::10.0.0.5::5025::SOCKET"}},
        DedupCase{"same_address_through_two_interfaces", {dmm("10.0.0.5"), dmm("10.0.0.5", "wlan0")},
                  {"TCPIP::10.0.0.5::5025::SOCKET"}},
        DedupCase{"global_ipv6_before_link_local", {dmm("fe80::5"), dmm("2001:db8::5")},
                  {"TCPIP::[2001:db8::5]::5025::SOCKET"}},
        DedupCase{"link_local_keeps_its_interface", {dmm("fe80::5", "enp3s0")},
                  {"TCPIP::[fe80::5%enp3s0]::5025::SOCKET"}},
        DedupCase{"lxi_instrument_on_link_local_only",
                  {{Lxi, "LXI Meter", "lxi-3.local", 80, "fe80::3", "eth1"}},
                  {"TCPIP::[fe80::3%eth1]::INSTR"}},
        DedupCase{"two_meters_in_the_order_seen",
                  {dmm("fe80::5"), {Raw, "Bench DMM", "dmm-18.local", 5025, "10.0.0.6", "eth0"}, dmm("10.0.0.5")},
                  {"TCPIP::10.0.0.5::5025::SOCKET", "TCPIP::10.0.0.6::5025::SOCKET"}},
        DedupCase{"socket_and_vxi11_of_one_meter_both_listed",
                  {dmm("10.0.0.5"), {Lxi, "Bench DMM", "dmm-17.local", 80, "10.0.0.5", "eth0"}},
                  {"TCPIP::10.0.0.5::5025::SOCKET", "TCPIP::10.0.0.5::INSTR"}},
        DedupCase{"another_port_is_another_meter",
                  {dmm("10.0.0.5"), {Raw, "Bench DMM", "dmm-17.local", 5026, "10.0.0.5", "eth0"}},
                  {"TCPIP::10.0.0.5::5025::SOCKET", "TCPIP::10.0.0.5::5026::SOCKET"}},
        DedupCase{"nothing_announced", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
