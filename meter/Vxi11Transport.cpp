/*
 * Asks the instrument's port mapper for the core channel's port, connects there and creates a
 * link, whose number every later write and read carries. All calls on the core channel pass
 * through call(), which turns a failed RPC into ConnectionLost. Error codes inside a reply are
 * judged by the method that made the call: an I/O timeout makes send() return false and
 * receiveLine() ask again, while other errors there go to deviceFailed().
 */
#include "Vxi11Transport.h"

#include "Meter.h"
#include "SigpipeGuard.h"
#include "TcpSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace meter {
namespace {

using Clock = std::chrono::steady_clock;

// How much longer than the instrument's own timeout a call is awaited: the network's share.
constexpr std::chrono::milliseconds networkMargin{2000};

// Splits milliseconds into whole seconds and the rest in microseconds: 2500 ms becomes 2 s and
// 500000 us.
timeval timevalOf(std::chrono::milliseconds duration)
{
    return {static_cast<time_t>(duration.count() / 1000), static_cast<suseconds_t>(duration.count() % 1000 * 1000)};
}

// The RPC library takes one function type for all messages, so the cast drops the message type.
// From there on the compiler cannot check that a routine and the struct passed beside it match.
template <typename Message>
xdrproc_t xdrOf(bool_t (*routine)(XDR *, Message *))
{
    return reinterpret_cast<xdrproc_t>(routine);
}

// The port of the core channel, as the instrument's port mapper tells it.
int corePort(const std::string &host, const std::string &resource, std::chrono::milliseconds timeout,
             int portmapper)
{
    const std::string noInstrument = "cannot connect to the meter at " + resource +
                                     ": no VXI-11 instrument answers at " + host;
    int fd = -1;
    try {
        fd = connectTcpSocket(host, portmapper, resource, timeout);
    } catch (const MeterError &error) {
        const std::string why = error.what();
        // Keeps only what follows the last ": " of the socket's message, so "a: b: refused" ends
        // up as "(refused)".
        throw MeterError(noInstrument + " (" + why.substr(why.rfind(": ") + 2) + ")");
    }
    // Owns fd from here on, so the port mapper connection is closed on return and on a throw
    // alike.
    const RpcClient client(fd, vxi11::portmapperProgram, vxi11::portmapperVersion);
    vxi11::Mapping mapping{vxi11::coreProgram, vxi11::coreVersion, IPPROTO_TCP, 0};
    uint32_t port = 0;
    const SigpipeGuard guard;
    // Without a client there is nothing to call; a system error stands in, so both failures take
    // the same path below.
    const clnt_stat status = client.get() ? clnt_call(client.get(), vxi11::getPort, xdrOf(vxi11::xdrMapping),
                                                      reinterpret_cast<char *>(&mapping), xdrOf(vxi11::xdrPort),
                                                      reinterpret_cast<char *>(&port), timevalOf(timeout))
                                          : RPC_SYSTEMERROR;
    // A port mapper answers 0 for a program it does not know. The answer is a 32-bit number, hence
    // the upper bound too.
    if (status != RPC_SUCCESS || port == 0 || port > 65535)
        throw MeterError(noInstrument + " (its port mapper " +
                         (status != RPC_SUCCESS ? "does not answer" : "knows no VXI-11 core channel") + ")");
    return static_cast<int>(port);
}

} // namespace

RpcClient::RpcClient(int fd, rpcprog_t program, rpcvers_t version)
    : m_fd(fd)
{
    // Blocking: the RPC library's writes take no "try again".
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Large enough for an IPv4 or an IPv6 address; getpeername sets length to the size really
    // used.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length);
    netbuf address{length, length, &peer};
    // The zeros let the library choose its buffer sizes. A failure leaves m_client null and fd
    // still owned by this object.
    m_client = clnt_vc_create(fd, &address, program, version, 0, 0);
}

RpcClient::~RpcClient()
{
    if (m_client)
        clnt_destroy(m_client);
    // Comes after clnt_destroy, as the client works on this socket and does not close a descriptor
    // it was given.
    close(m_fd);
}

// m_resource is declared before m_core and so is set first; the m_core initialiser must use it,
// since resource has been moved from. corePort() finishes before the core connection is opened.
// Each step gets the full timeout, so connecting can take several times as long in total.
Vxi11Transport::Vxi11Transport(const std::string &host, std::string resource, std::chrono::milliseconds timeout,
                               int portmapper)
    : m_resource(std::move(resource))
    , m_core(connectTcpSocket(host, corePort(host, m_resource, timeout, portmapper), m_resource, timeout),
             vxi11::coreProgram, vxi11::coreVersion)
{
    const std::string failure = "cannot connect to the meter at " + m_resource + ": ";
    if (!m_core.get())
        throw MeterError(failure + clnt_spcreateerror("VXI-11"));
    // The process id serves as client id, and no lock on the device is asked for.
    vxi11::CreateLinkParms parms{static_cast<int32_t>(getpid()), false, 0, "inst0"};
    vxi11::CreateLinkResp link;
    try {
        call(vxi11::createLink, xdrOf(vxi11::xdrCreateLinkParms), &parms, xdrOf(vxi11::xdrCreateLinkResp), &link,
             timeout);
    } catch (const MeterError &) {
        // Replaces call()'s "lost the connection", which would mislead here, as no link existed
        // yet. A throw from this constructor skips the destructor, but m_core is already built and
        // still closes its socket.
        throw MeterError(failure + "it does not answer VXI-11 calls");
    }
    if (link.error != vxi11::noError)
        throw MeterError(failure + "it refused a link to inst0 (VXI-11 error " + std::to_string(link.error) + ")");
    m_link = link.link;
}

Vxi11Transport::~Vxi11Transport()
{
    int32_t error = 0;
    // The body runs before m_core is destroyed, so the connection is still open. A zero timeout
    // still leaves networkMargin, up to two seconds, for the answer. The exception must stop here,
    // because one leaving a destructor ends the program.
    try {
        call(vxi11::destroyLink, xdrOf(vxi11::xdrLink), &m_link, xdrOf(vxi11::xdrError), &error,
             std::chrono::milliseconds(0));
    } catch (const MeterError &) {
        // Gone already: nothing to release.
    }
}

void Vxi11Transport::call(rpcproc_t procedure, xdrproc_t encode, void *parms, xdrproc_t decode, void *result,
                          std::chrono::milliseconds timeout)
{
    const SigpipeGuard guard;
    // The margin lets the instrument report its own I/O timeout before the RPC gives up: a timeout
    // of 500 ms is awaited for 2500 ms.
    const clnt_stat status = clnt_call(m_core.get(), procedure, encode, static_cast<char *>(parms), decode,
                                       static_cast<char *>(result), timevalOf(timeout + networkMargin));
    if (status == RPC_TIMEDOUT)
        throw ConnectionLost("lost the connection to the meter at " + m_resource + ": it stopped answering");
    if (status != RPC_SUCCESS)
        throw ConnectionLost("lost the connection to the meter at " + m_resource + ": " + clnt_sperrno(status));
}

void Vxi11Transport::deviceFailed(int32_t error, const std::string &doing) const
{
    // The RPC itself worked, but m_link is of no use any more, so this counts as a lost connection
    // and not as a device error.
    if (error == vxi11::invalidLink)
        throw ConnectionLost("lost the connection to the meter at " + m_resource +
                             ": it no longer knows the link (restarted?)");
    throw MeterError("the meter at " + m_resource + " reported VXI-11 error " + std::to_string(error) + " " + doing);
}

bool Vxi11Transport::send(const std::string &message, std::chrono::milliseconds timeout)
{
    checkCancel();
    // The line feed and endFlag both mark the end of the message, which goes out in a single
    // write.
    vxi11::WriteParms parms{m_link, static_cast<uint32_t>(timeout.count()), 0, vxi11::endFlag, message + "\n"};
    vxi11::WriteResp written;
    call(vxi11::deviceWrite, xdrOf(vxi11::xdrWriteParms), &parms, xdrOf(vxi11::xdrWriteResp), &written, timeout);
    if (written.error == vxi11::ioTimeout)
        return false;
    if (written.error != vxi11::noError)
        deviceFailed(written.error, "taking " + message);
    // The size includes the added line feed: a message of 5 characters must be reported as 6 bytes
    // taken. A shorter count gives false.
    return written.size == parms.data.size();
}

std::optional<std::string> Vxi11Transport::receiveLine(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    std::string answer;
    for (;;) {
        checkCancel();
        // Near the deadline the time left is shorter than a slice and bounds the read; once
        // nothing is left, the answer is given up, including any part already received.
        const std::chrono::milliseconds slice(std::min(remainingMs(deadline), static_cast<int>(cancelSlice.count())));
        if (slice.count() <= 0)
            return std::nullopt;
        const Clock::time_point started = Clock::now();
        vxi11::ReadParms parms{m_link, static_cast<uint32_t>(maxAnswerLength), static_cast<uint32_t>(slice.count()),
                               0, 0, 0};
        vxi11::ReadResp read;
        call(vxi11::deviceRead, xdrOf(vxi11::xdrReadParms), &parms, xdrOf(vxi11::xdrReadResp), &read, slice);
        // Added before the error is looked at, so bytes that come along with an I/O timeout are
        // kept.
        answer += read.data;
        if (answer.size() > maxAnswerLength)
            throw MeterError("the meter at " + m_resource + " sent more than 64 KiB in one answer");
        if (read.error == vxi11::ioTimeout) {
            // Without the sleep, an instrument that reports its timeout at once would be asked in
            // a tight loop. If the slice is already over, this returns immediately.
            std::this_thread::sleep_until(started + slice); // not ready yet, however soon it said so
            continue;
        }
        if (read.error != vxi11::noError)
            deviceFailed(read.error, "while answering");
        // The line end is the instrument's habit, not the protocol's.
        if (read.reason & (vxi11::endReason | vxi11::termCharReason)) {
            // "1.5\r\n" becomes "1.5", and a bare line end an empty string, which is distinct from
            // the nullopt of a timeout. A read that ended for another reason does not get here;
            // the loop fetches the rest.
            while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
                answer.pop_back();
            return answer;
        }
    }
}

} // namespace meter
