// A stand-in for a LAN instrument that speaks VXI-11: its port mapper and its core channel on
// one port of a loopback address, one connection at a time, answering each message as the test
// says.
#pragma once

#include "Vxi11Protocol.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// One thread does all the serving: serve() accepts a connection, readRecord() assembles a call,
// answerCall() decodes it and reply() sends the result. A write leaves the test's answer in
// m_pending and a later read fetches it. Both m_pending and m_readyAt are touched by that thread
// alone and need no lock, while the flags the test's thread sets are atomic.
class Vxi11Server {
public:
    // How the instrument answers a read while its answer is not ready.
    enum class Waiting {
        UpToTimeout,   // waits up to the read's I/O timeout, as the protocol has it
        TimeoutAtOnce, // says "I/O timeout" at once
    };
    using Answer = std::function<std::optional<std::string>(const std::string &)>;

    // answer(message) is the answer to a message (without its line end), ready delay after the
    // message came; nothing: no answer. address: "127.0.0.1" or "::1".
    explicit Vxi11Server(Answer answer, Waiting waiting = Waiting::UpToTimeout,
                         std::chrono::milliseconds delay = std::chrono::milliseconds(0),
                         const std::string &address = "127.0.0.1")
        : m_answer(std::move(answer)), m_waiting(waiting), m_delay(delay), m_ipv6(address.find(':') != std::string::npos)
    {
        // Large enough for either address family. The port stays 0, so bind() picks a free one and
        // getsockname() reads it back.
        sockaddr_storage bound{};
        socklen_t length = 0;
        if (m_ipv6) {
            auto &in6 = reinterpret_cast<sockaddr_in6 &>(bound);
            in6.sin6_family = AF_INET6;
            inet_pton(AF_INET6, address.c_str(), &in6.sin6_addr);
            length = sizeof in6;
        } else {
            auto &in4 = reinterpret_cast<sockaddr_in &>(bound);
            in4.sin_family = AF_INET;
            inet_pton(AF_INET, address.c_str(), &in4.sin_addr);
            length = sizeof in4;
        }
        m_listener = socket(bound.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Where the address cannot be bound, such as ::1 on a machine without IPv6, listening()
        // stays false and no thread is started.
        m_listening = bind(m_listener, reinterpret_cast<sockaddr *>(&bound), length) == 0 && listen(m_listener, 4) == 0;
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&bound), &length);
        m_port = ntohs(m_ipv6 ? reinterpret_cast<sockaddr_in6 &>(bound).sin6_port
                              : reinterpret_cast<sockaddr_in &>(bound).sin_port);
        // The brackets keep the colons of an IPv6 address apart from the separators of the
        // resource string: ::1 gives TCPIP::[::1]::INSTR.
        m_host = m_ipv6 ? "[" + address + "]" : address;
        if (m_listening)
            m_thread = std::thread([this] { serve(); });
    }
    ~Vxi11Server()
    {
        // readable() looks at the flag between polls of 20 ms. The listener is closed only after
        // the join, as the thread may still be polling it.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        close(m_listener);
    }
    Vxi11Server(const Vxi11Server &) = delete;
    Vxi11Server &operator=(const Vxi11Server &) = delete;

    bool listening() const { return m_listening; }
    int port() const { return m_port; } // of the port mapper and the core channel alike
    std::string host() const { return m_host; }
    std::string resource() const { return "TCPIP::" + m_host + "::INSTR"; }

    // Stays set until the test clears it, so calls on later connections are ended too.
    std::atomic<bool> hangUp{false}; // set: the next call ends the connection instead

private:
    using Clock = std::chrono::steady_clock;

    // Also true when the peer has hung up; the recv() that follows then reports the end. False
    // means the server is stopping.
    bool readable(int fd) const
    {
        while (!m_stop) {
            pollfd polled{fd, POLLIN, 0};
            if (poll(&polled, 1, 20) > 0)
                return true;
        }
        return false;
    }

    // TCP may deliver the bytes in pieces, so this repeats recv() until size bytes are in; a close
    // or an error midway gives false.
    static bool readFull(int fd, char *data, size_t size)
    {
        for (size_t got = 0; got < size;) {
            const ssize_t count = recv(fd, data + got, size - got, 0);
            if (count <= 0)
                return false;
            got += static_cast<size_t>(count);
        }
        return true;
    }

    // One RPC record: fragments until the last, each after its length.
    static bool readRecord(int fd, std::string &record)
    {
        record.clear();
        for (;;) {
            uint32_t mark = 0;
            if (!readFull(fd, reinterpret_cast<char *>(&mark), sizeof mark))
                return false;
            // The top bit marks the last fragment and the other 31 bits give its length:
            // 0x8000002C is a last fragment of 44 bytes.
            mark = ntohl(mark);
            std::string fragment(mark & 0x7FFFFFFF, '\0');
            if (!readFull(fd, fragment.data(), fragment.size()))
                return false;
            record += fragment;
            if (mark & 0x80000000)
                return true;
        }
    }

    // encode must be the XDR routine for Result, as the cast to xdrproc_t below removes the type
    // check. xdr_replymsg() calls it on result right after the header.
    template <typename Result>
    static void reply(int fd, uint32_t xid, bool_t (*encode)(XDR *, Result *), Result &result)
    {
        rpc_msg message{};
        message.rm_xid = xid;
        message.rm_direction = REPLY;
        message.rm_reply.rp_stat = MSG_ACCEPTED;
        message.acpted_rply.ar_verf = _null_auth;
        message.acpted_rply.ar_stat = SUCCESS;
        message.acpted_rply.ar_results.where = reinterpret_cast<caddr_t>(&result);
        message.acpted_rply.ar_results.proc = reinterpret_cast<xdrproc_t>(encode);
        std::vector<char> buffer(meter::vxi11::maxData + 1024);
        XDR xdrs;
        // The first four bytes are left free for the record mark, whose length is known only after
        // encoding.
        xdrmem_create(&xdrs, buffer.data() + 4, static_cast<u_int>(buffer.size() - 4), XDR_ENCODE);
        xdr_replymsg(&xdrs, &message);
        const uint32_t size = xdr_getpos(&xdrs);
        const uint32_t mark = htonl(0x80000000 | size);
        std::memcpy(buffer.data(), &mark, sizeof mark);
        ::send(fd, buffer.data(), size + 4, MSG_NOSIGNAL);
    }

    // The answer to a read with this I/O timeout, once it is ready or the timeout is over.
    meter::vxi11::ReadResp read(std::chrono::milliseconds ioTimeout)
    {
        meter::vxi11::ReadResp result;
        if (m_waiting == Waiting::UpToTimeout) {
            const Clock::time_point until = Clock::now() + ioTimeout;
            // Without a pending answer none can turn up during the wait, since writes are handled
            // by this same thread, so the full timeout passes. With a timeout of 200 ms, an answer
            // due in 50 ms is returned after 50 ms; one due in 500 ms gives a timeout after 200
            // ms.
            std::this_thread::sleep_until(m_pending ? std::min(until, m_readyAt) : until);
        }
        // An answer that is not ready stays pending, so a later read can still fetch it.
        if (!m_pending || Clock::now() < m_readyAt) {
            result.error = meter::vxi11::ioTimeout;
            return result;
        }
        result.data = *m_pending;
        result.reason = meter::vxi11::endReason;
        m_pending.reset();
        return result;
    }

    // Answers one call; false ends the connection.
    bool answerCall(int fd, const std::string &record)
    {
        namespace v = meter::vxi11;
        XDR xdrs;
        xdrmem_create(&xdrs, const_cast<char *>(record.data()), static_cast<u_int>(record.size()), XDR_DECODE);
        rpc_msg call{};
        // With buffers supplied, xdr_callmsg() decodes into them instead of allocating memory that
        // would have to be freed.
        char credentials[MAX_AUTH_BYTES], verifier[MAX_AUTH_BYTES];
        call.rm_call.cb_cred.oa_base = credentials;
        call.rm_call.cb_verf.oa_base = verifier;
        if (!xdr_callmsg(&xdrs, &call) || hangUp)
            return false;
        const uint32_t xid = call.rm_xid;
        // Both services share one port, so the program number tells them apart. Port 0 is the port
        // mapper's way of saying that a program is not registered.
        if (call.rm_call.cb_prog == v::portmapperProgram) {
            v::Mapping mapping;
            v::xdrMapping(&xdrs, &mapping);
            uint32_t port = mapping.program == v::coreProgram ? static_cast<uint32_t>(m_port) : 0;
            reply(fd, xid, v::xdrPort, port);
            return true;
        }
        switch (call.rm_call.cb_proc) {
        case v::createLink: {
            v::CreateLinkParms parms;
            v::xdrCreateLinkParms(&xdrs, &parms);
            // No state is kept per link, so each one gets this same reply.
            v::CreateLinkResp link{v::noError, 1, 0, 65536};
            reply(fd, xid, v::xdrCreateLinkResp, link);
            return true;
        }
        case v::deviceWrite: {
            v::WriteParms parms;
            v::xdrWriteParms(&xdrs, &parms);
            std::string line = parms.data;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            // A message without an answer leaves an earlier unread one pending; a new answer
            // replaces it.
            if (std::optional<std::string> answer = m_answer(line)) {
                m_pending = std::move(answer);
                m_readyAt = Clock::now() + m_delay;
            }
            // Counts the data as received, line end included: "*IDN?\n" gives 6, although the
            // test's function saw 5 characters.
            v::WriteResp written{v::noError, static_cast<uint32_t>(parms.data.size())};
            reply(fd, xid, v::xdrWriteResp, written);
            return true;
        }
        case v::deviceRead: {
            v::ReadParms parms;
            v::xdrReadParms(&xdrs, &parms);
            v::ReadResp answer = read(std::chrono::milliseconds(parms.ioTimeout));
            reply(fd, xid, v::xdrReadResp, answer);
            return true;
        }
        default: {
            int32_t error = v::noError; // destroy_link
            reply(fd, xid, v::xdrError, error);
            return true;
        }
        }
    }

    void serve()
    {
        // Further clients wait in the listen queue until this connection ends. An unread answer is
        // kept across connections.
        while (readable(m_listener)) {
            const int fd = accept(m_listener, nullptr, nullptr);
            std::string record;
            while (readable(fd) && readRecord(fd, record) && answerCall(fd, record)) {
            }
            close(fd);
        }
    }

    Answer m_answer;
    Waiting m_waiting;
    std::chrono::milliseconds m_delay;
    bool m_ipv6;
    int m_listener = -1;
    bool m_listening = false;
    int m_port = 0;
    std::string m_host;
    std::optional<std::string> m_pending;
    // Meaningful only while m_pending holds an answer, which is why read() checks that first.
    Clock::time_point m_readyAt;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
