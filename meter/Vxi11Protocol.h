// The core channel of VXI-11 as it travels: ONC RPC program, procedures, error codes and the
// XDR of the messages the meter layer uses. The transport speaks it to instruments; the tests'
// stand-in instrument answers in it.
#pragma once

#include <rpc/rpc.h>

#include <cstdint>
#include <string>

namespace meter::vxi11 {

inline constexpr rpcprog_t coreProgram = 0x0607AF;
inline constexpr rpcvers_t coreVersion = 1;
inline constexpr rpcproc_t createLink = 10;
inline constexpr rpcproc_t deviceWrite = 11;
inline constexpr rpcproc_t deviceRead = 12;
inline constexpr rpcproc_t destroyLink = 23;

// The port mapper, which tells the core channel's TCP port.
inline constexpr int portmapperPort = 111;
inline constexpr rpcprog_t portmapperProgram = 100000;
inline constexpr rpcvers_t portmapperVersion = 2;
inline constexpr rpcproc_t getPort = 3;

// Error codes of the device.
inline constexpr int32_t noError = 0;
inline constexpr int32_t invalidLink = 4;
inline constexpr int32_t ioTimeout = 15;

// Flags of a write, and why a read ended.
inline constexpr int32_t endFlag = 0x08;        // the write holds the end of the message
inline constexpr int32_t endReason = 0x04;      // the read reached the end of the message
inline constexpr int32_t termCharReason = 0x02; // the read reached the termination character

struct CreateLinkParms {
    int32_t clientId = 0;
    bool lockDevice = false;
    uint32_t lockTimeout = 0;
    std::string device; // "inst0"
};

struct CreateLinkResp {
    int32_t error = noError;
    int32_t link = 0;
    uint16_t abortPort = 0;
    uint32_t maxRecvSize = 0;
};

struct WriteParms {
    int32_t link = 0;
    uint32_t ioTimeout = 0;   // [ms]
    uint32_t lockTimeout = 0; // [ms]
    int32_t flags = 0;
    std::string data;
};

struct WriteResp {
    int32_t error = noError;
    uint32_t size = 0;
};

struct ReadParms {
    int32_t link = 0;
    uint32_t requestSize = 0;
    uint32_t ioTimeout = 0;   // [ms]
    uint32_t lockTimeout = 0; // [ms]
    int32_t flags = 0;
    char termChar = 0;
};

struct ReadResp {
    int32_t error = noError;
    int32_t reason = 0;
    std::string data;
};

// The port mapper's question: where does program, version, protocol listen.
struct Mapping {
    uint32_t program = 0;
    uint32_t version = 0;
    uint32_t protocol = 0; // IPPROTO_TCP
    uint32_t port = 0;
};

// XDR routines, usable as xdrproc_t: each encodes or decodes its message as xdrs says.
bool_t xdrCreateLinkParms(XDR *xdrs, CreateLinkParms *parms);
bool_t xdrCreateLinkResp(XDR *xdrs, CreateLinkResp *resp);
bool_t xdrWriteParms(XDR *xdrs, WriteParms *parms);
bool_t xdrWriteResp(XDR *xdrs, WriteResp *resp);
bool_t xdrReadParms(XDR *xdrs, ReadParms *parms);
bool_t xdrReadResp(XDR *xdrs, ReadResp *resp);
bool_t xdrLink(XDR *xdrs, int32_t *link);   // destroy_link's argument
bool_t xdrError(XDR *xdrs, int32_t *error); // destroy_link's answer
bool_t xdrMapping(XDR *xdrs, Mapping *mapping);
bool_t xdrPort(XDR *xdrs, uint32_t *port);

// The largest message accepted in either direction.
inline constexpr uint32_t maxData = 1024 * 1024;

} // namespace meter::vxi11
