// Resource strings as a technician types them.
#include "Meter.h"
#include "Resource.h"

#include <gtest/gtest.h>

namespace {

using meter::Resource;
using Kind = meter::Resource::Kind;

// One accepted string and each field of the Resource it must give. Rows fill the members by
// position, so a new member belongs at the end or every row has to change.
struct GoodCase {
    const char *text;
    Kind kind;
    std::string host;
    int port;
    std::string device;
    // Rows for other transports leave this out and so expect a default id. It is compared all the
    // same, so a parser that filled it in for a socket or a serial port would fail.
    meter::UsbId usb{};
};

class GoodResources : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodResources, NameTheTransportAndWhereItGoes)
{
    const GoodCase &c = GetParam();
    const Resource resource = meter::parseResource(c.text);
    // Every field is compared for every kind, including those the kind has no use for: a VXI-11
    // resource must come back with port 0 and no device, a serial one with no host.
    EXPECT_EQ(resource.kind, c.kind);
    EXPECT_EQ(resource.host, c.host);
    EXPECT_EQ(resource.port, c.port);
    EXPECT_EQ(resource.device, c.device);
    EXPECT_EQ(resource.usb, c.usb);
}

// A socket without a port gets 5025, while ::INSTR over TCPIP leaves the port 0. IPv6 hosts keep
// their brackets and the zone after '%'. Serial numbers count from 1 but the device files from 0,
// so ASRL1 is /dev/ttyS0 and asrl12 is /dev/ttyS11. USB numbers may be hexadecimal or decimal:
// 10893 and 257 are 0x2A8D and 0x0101. A USB resource names no device file yet, so device stays
// empty. Keywords are taken in either case, and a board number such as TCPIP0 changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Strings, GoodResources,
    ::testing::Values(GoodCase{"TCPIP::10.0.0.5::SOCKET", Kind::RawSocket, "10.0.0.5", 5025, ""},
                      GoodCase{"TCPIP::10.0.0.5::5555::SOCKET", Kind::RawSocket, "10.0.0.5", 5555, ""},
                      GoodCase{"tcpip0::dmm-lab.example::socket", Kind::RawSocket, "dmm-lab.example", 5025, ""},
                      GoodCase{"TCPIP::[fe80::1]::SOCKET", Kind::RawSocket, "[fe80::1]", 5025, ""},
                      GoodCase{"TCPIP::[fe80::1%eth0]::5025::SOCKET", Kind::RawSocket, "[fe80::1%eth0]", 5025, ""},
                      GoodCase{"TCPIP::[2001:db8::5]::INSTR", Kind::Vxi11, "[2001:db8::5]", 0, ""},
                      GoodCase{"TCPIP::[fe80::a:5%enp3s0.2]::INSTR", Kind::Vxi11, "[fe80::a:5%enp3s0.2]", 0, ""},
                      GoodCase{"TCPIP::10.0.0.5::INSTR", Kind::Vxi11, "10.0.0.5", 0, ""},
                      GoodCase{"TCPIP0::10.0.0.5::inst0::INSTR", Kind::Vxi11, "10.0.0.5", 0, ""},
                      GoodCase{"/dev/usbtmc0", Kind::Usbtmc, "", 0, "/dev/usbtmc0"},
                      GoodCase{"/dev/usbtmc12", Kind::Usbtmc, "", 0, "/dev/usbtmc12"},
                      GoodCase{"ASRL/dev/ttyUSB0::INSTR", Kind::Serial, "", 0, "/dev/ttyUSB0"},
                      GoodCase{"asrl/dev/ttyS1::instr", Kind::Serial, "", 0, "/dev/ttyS1"},
                      GoodCase{"ASRL1::INSTR", Kind::Serial, "", 0, "/dev/ttyS0"},
                      GoodCase{"asrl12::instr", Kind::Serial, "", 0, "/dev/ttyS11"},
                      GoodCase{"USB0::0x2A8D::0x0101::MY5400-1234::INSTR", Kind::Usbtmc, "", 0, "", {0x2A8D, 0x0101, "MY5400-1234"}},
                      GoodCase{"usb::10893::257::SN_7::instr", Kind::Usbtmc, "", 0, "", {10893, 257, "SN_7"}},
                      GoodCase{"manual", Kind::Manual, "", 0, ""},
                      GoodCase{"MANUAL", Kind::Manual, "", 0, ""}));

struct BadCase {
    const char *text;
    // Only a fragment, so the rest of the wording can change without touching the table.
    const char *why; // part of the one-line message
};

// Kept apart from GoodResources because the parameter type differs: a refusal has a reason to
// check and no fields.
class BadResources : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadResources, AreRefusedInOneLineNamingTheString)
{
    const BadCase &c = GetParam();
    try {
        // FAIL() records the failure and returns from the test, so the handler below sees only
        // what parseResource threw. An exception of another type passes the handler and fails the
        // test too.
        meter::parseResource(c.text);
        FAIL() << "accepted " << c.text;
    } catch (const meter::MeterError &error) {
        const std::string message = error.what();
        // The string has to stand in quotes exactly as typed, without a change of case or
        // trimming, so that the technician recognises it.
        EXPECT_NE(message.find("\"" + std::string(c.text) + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
        // Every refusal also lists the accepted forms. The socket form stands for that list here
        // and is expected even when the bad string was a serial or USB one.
        EXPECT_NE(message.find("TCPIP::host[::port]::SOCKET"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

// Several rows sit just outside a limit. Ports 0 and 65536 enclose the valid 1 to 65535, and
// 0x10000 is the first number too big for a 16-bit USB id. "50x" and "0x1AB1G" start as good
// numbers, so a parser that stopped at the first odd character would let them through.
// "/dev/../etc/passwd" begins with /dev and still has to be refused. A '%' needs brackets around
// the host and a zone name behind it.
INSTANTIATE_TEST_SUITE_P(
    Strings, BadResources,
    ::testing::Values(BadCase{"", "is not one the program knows"},
                      BadCase{"10.0.0.5", "is not one the program knows"},
                      BadCase{"TCPIP::10.0.0.5", "is not TCPIP::host"},
                      BadCase{"TCPIP::::SOCKET", "no valid host"},
                      BadCase{"TCPIP::10.0.0.5::0::SOCKET", "no port number"},
                      BadCase{"TCPIP::10.0.0.5::65536::SOCKET", "no port number"},
                      BadCase{"TCPIP::10.0.0.5::50x::SOCKET", "no port number"},
                      BadCase{"TCPIP::10.0.0.5::HISLIP", "neither ::SOCKET nor ::INSTR"},
                      BadCase{"TCPIP::10.0.0.5::gpib0,3::INSTR", "other than inst0"},
                      BadCase{"TCPIP::10.0.0.5::hislip0::INSTR", "HiSLIP is not supported"},
                      BadCase{"tcpip::10.0.0.5::HiSLIP1::instr", "HiSLIP is not supported"},
                      BadCase{"TCPIP::host name::SOCKET", "no valid host"},
                      BadCase{"TCPIP::[fe80::1%]::SOCKET", "no valid host"},
                      BadCase{"TCPIP::[fe80::1%eth0/x]::SOCKET", "no valid host"},
                      BadCase{"TCPIP::[fe80::1::SOCKET", "no valid host"},
                      BadCase{"TCPIP::fe80%eth0::SOCKET", "no valid host"},
                      BadCase{"TCPIP::a;rm -rf::SOCKET", "no valid host"},
                      BadCase{"/dev/usbtmc", "is not one the program knows"},
                      BadCase{"/dev/usbtmc0::INSTR", "is not one the program knows"},
                      BadCase{"/dev/sda", "is not one the program knows"},
                      BadCase{"ASRL0::INSTR", "no serial port number from 1"},
                      BadCase{"ASRL1234::INSTR", "no serial port number from 1"},
                      BadCase{"ASRL/dev/../etc/passwd::INSTR", "names no serial device under /dev"},
                      BadCase{"ASRL/dev/ttyUSB0", "is not ASRL<device>::INSTR"},
                      BadCase{"USB0::0x1AB1::0x0588::INSTR", "is not USB0::vendor::product::serial::INSTR"},
                      BadCase{"USB0::0x1AB1::0x0588::SN1::0::INSTR", "is not USB0::vendor::product::serial::INSTR"},
                      BadCase{"USB0::0x1AB1G::0x0588::SN1::INSTR", "no USB vendor and product number"},
                      BadCase{"USB0::0x10000::0x0588::SN1::INSTR", "no USB vendor and product number"},
                      BadCase{"USB0::99999::0x0588::SN1::INSTR", "no USB vendor and product number"},
                      BadCase{"USB0::0x1AB1::0x0588::../x::INSTR", "no valid serial number"},
                      BadCase{"USBX::0x1AB1::0x0588::SN1::INSTR", "is not one the program knows"},
                      BadCase{"manual::INSTR", "is not one the program knows"}));

// A port written after the host the URL way: the message gives the resource as it should be.
TEST(GluedPort, IsRefusedWithTheResourceWritten)
{
    const struct {
        const char *text;
        const char *written;
    } cases[] = {{"TCPIP::127.0.0.1:41310::SOCKET", "TCPIP::127.0.0.1::41310::SOCKET"},
                 {"tcpip0::dmm:5025::socket", "TCPIP::dmm::5025::SOCKET"},
                 {"TCPIP::[::1]:5025::SOCKET", "TCPIP::[::1]::5025::SOCKET"},
                 {"TCPIP::[fe80::5%eth0]:5025::SOCKET", "TCPIP::[fe80::5%eth0]::5025::SOCKET"},
                 {"TCPIP::10.0.0.5:111::INSTR", "TCPIP::10.0.0.5::111::SOCKET"}};
    // ADD_FAILURE records a wrongly accepted string and goes on, where FAIL would return and leave
    // the remaining cases untried.
    for (const auto &c : cases) {
        try {
            meter::parseResource(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const meter::MeterError &error) {
            // The whole message is compared, so the suggestion must be ready to paste. It is
            // rebuilt, not patched: "tcpip0::dmm:5025::socket" comes back in capitals and without
            // the board number, and the ::INSTR of the last case turns into ::SOCKET because the
            // form with a port is the socket one.
            EXPECT_EQ(error.what(), "meter resource \"" + std::string(c.text) +
                                        "\" has the port after the host with ':'; the form is "
                                        "TCPIP::HOST::PORT::SOCKET: " + c.written);
        }
    }
}

} // namespace
