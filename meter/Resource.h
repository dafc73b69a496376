// Resource strings as people know them from VISA, naming how a meter is connected.
#pragma once

#include <string>

namespace meter {

// A USB instrument as VISA names it: vendor and product numbers and serial number.
struct UsbId {
    unsigned vendor = 0;  // idVendor
    unsigned product = 0; // idProduct
    std::string serial;   // the serial number string
    bool operator==(const UsbId &) const = default;
};

struct Resource {
    enum class Kind {
        RawSocket, // TCPIP::host[::port]::SOCKET: SCPI lines on a TCP socket
        Vxi11,     // TCPIP::host::INSTR: the VXI-11 protocol
        Usbtmc,    // /dev/usbtmcN or USB0::vendor::product::serial::INSTR: the kernel's USB
                   // test-and-measurement driver
        Serial,    // ASRL/dev/ttyUSB0::INSTR, or ASRLn::INSTR for /dev/ttyS(n-1): a serial port
        Manual,    // manual: a person types each reading
    };
    Kind kind = Kind::Manual;
    std::string host;   // RawSocket, Vxi11: name or address
    int port = 0;       // RawSocket: TCP port
    std::string device; // Usbtmc, Serial: the device file; empty for a USB device named by usb
    UsbId usb;          // Usbtmc without device: the instrument's USB identity
};

inline constexpr int rawSocketPort = 5025; // the usual port of raw SCPI sockets

// text without the blanks around it, as a resource typed into a box or a command line is meant.
std::string trimmedResource(const std::string &text);

// The resource a string names. Keywords are case-insensitive (tcpip::... works too); throws
// MeterError with one line naming the string and what is wrong with it.
Resource parseResource(const std::string &text);

} // namespace meter
