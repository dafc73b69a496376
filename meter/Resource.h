// Resource strings as people know them from VISA, naming how a meter is connected.
#pragma once

#include <string>

namespace meter {

struct Resource {
    enum class Kind {
        RawSocket, // TCPIP::host[::port]::SOCKET: SCPI lines on a TCP socket
        Vxi11,     // TCPIP::host::INSTR: the VXI-11 protocol
        Usbtmc,    // /dev/usbtmcN: the kernel's USB test-and-measurement driver
        Serial,    // ASRL/dev/ttyUSB0::INSTR: a serial port
        Manual,    // manual: a person types each reading
    };
    Kind kind = Kind::Manual;
    std::string host;   // RawSocket, Vxi11: name or address
    int port = 0;       // RawSocket: TCP port
    std::string device; // Usbtmc, Serial: the device file
};

inline constexpr int rawSocketPort = 5025; // the usual port of raw SCPI sockets

// The resource a string names. Keywords are case-insensitive (tcpip::... works too); throws
// MeterError with one line naming the string and what is wrong with it.
Resource parseResource(const std::string &text);

} // namespace meter
