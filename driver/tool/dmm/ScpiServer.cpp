#include "ScpiServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace veldrv::dmm {
namespace {

using Clock = std::chrono::steady_clock;

std::string socketAddress(const sockaddr_storage &address)
{
    char host[INET6_ADDRSTRLEN] = "";
    int port = 0;
    if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
        port = ntohs(v6.sin6_port);
        return "[" + std::string(host) + "]:" + std::to_string(port);
    }
    const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
    inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
    port = ntohs(v4.sin_port);
    return std::string(host) + ":" + std::to_string(port);
}

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

struct ScpiServer::Client {
    int fd = -1;
    std::string input;              // received, not yet answered
    std::string output;             // answered, not yet sent
    bool inputEnded = false;        // the client shut its sending side: answer what came, then close
    bool discarding = false;        // dropping the rest of an overlong line
    size_t discarded = 0;           // bytes of it dropped so far
    bool busy = false;              // measuring: the next answer is due at dueAt
    Clock::time_point dueAt;        // when the reading in progress is done
    std::string dueResponse;        // the answer sent when it is done
    Clock::time_point lastActivity; // last byte in or out
};

ScpiServer::ScpiServer(ScpiProcessor &processor, const std::string &host, const std::string &port,
                       ServerLimits limits)
    : m_processor(processor), m_limits(limits)
{
    const std::string where = host + ":" + port;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (const int status = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found))
        throw std::runtime_error("cannot listen on " + where + ": " + gai_strerror(status));
    std::string problem = "no address";
    for (addrinfo *each = found; each && m_listener < 0; each = each->ai_next) {
        const int fd = socket(each->ai_family, each->ai_socktype | SOCK_CLOEXEC, each->ai_protocol);
        const int on = 1;
        if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            bind(fd, each->ai_addr, each->ai_addrlen) == 0 && listen(fd, 16) == 0) {
            m_listener = fd;
        } else {
            problem = std::strerror(errno);
            if (fd >= 0)
                close(fd);
        }
    }
    freeaddrinfo(found);
    if (m_listener < 0)
        throw std::runtime_error("cannot listen on " + where + ": " + problem);
    setNonBlocking(m_listener);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&bound), &length);
    m_address = socketAddress(bound);
    m_port = std::stoi(m_address.substr(m_address.rfind(':') + 1));
}

ScpiServer::~ScpiServer()
{
    close(m_listener);
}

void ScpiServer::run(const volatile std::sig_atomic_t &stop)
{
    std::vector<Client> clients;
    std::vector<pollfd> polled;
    while (!stop) {
        const Clock::time_point now = Clock::now();
        auto wait = std::chrono::milliseconds(100);
        for (Client &client : clients) {
            if (client.busy && now >= client.dueAt) {
                client.busy = false;
                client.output += client.dueResponse;
                client.lastActivity = now; // a long reading is no silence of the client's
            }
            answerLines(client, now);
            if (client.busy)
                wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(client.dueAt - now));
            const bool answeredAll = client.inputEnded && !client.busy && client.output.empty() &&
                                     client.input.find('\n') == std::string::npos;
            if (answeredAll || (!client.busy && now - client.lastActivity > m_limits.idle)) {
                close(client.fd);
                client.fd = -1;
            }
        }
        std::erase_if(clients, [](const Client &client) { return client.fd < 0; });

        polled.assign(1, pollfd{m_listener, POLLIN, 0});
        for (const Client &client : clients) {
            const int events = (client.inputEnded ? 0 : POLLIN) | (client.output.empty() ? 0 : POLLOUT);
            polled.push_back({client.fd, static_cast<short>(events), 0});
        }
        if (poll(polled.data(), polled.size(), static_cast<int>(wait.count())) <= 0)
            continue; // timeout, or a signal that may have set stop
        for (size_t i = 0; i < clients.size(); ++i) {
            Client &client = clients[i];
            const short events = polled[i + 1].revents;
            const bool alive = (!(events & (POLLIN | POLLHUP | POLLERR)) || receive(client)) &&
                               (!(events & POLLOUT) || send(client));
            if (!alive) {
                close(client.fd);
                client.fd = -1;
            }
        }
        std::erase_if(clients, [](const Client &client) { return client.fd < 0; });
        if (polled[0].revents & POLLIN)
            accept(clients);
    }
    for (const Client &client : clients)
        close(client.fd);
}

void ScpiServer::accept(std::vector<Client> &clients)
{
    const int fd = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (clients.size() >= m_limits.maxClients) {
        close(fd);
        return;
    }
    // Answers go out at once, and input is acknowledged at once, so a client that writes a
    // command and then a query does not wait for a delayed acknowledgement.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Client client;
    client.fd = fd;
    client.lastActivity = Clock::now();
    clients.push_back(std::move(client));
}

// False when the client is gone or floods the meter. A client that only shuts its sending side
// (as one does after its last query) still gets its answers; the end of its input ends a last
// line too.
bool ScpiServer::receive(Client &client)
{
    char buffer[4096];
    const ssize_t count = recv(client.fd, buffer, sizeof buffer, 0);
    if (count < 0)
        return errno == EAGAIN || errno == EINTR;
    if (count == 0) {
        if (client.inputEnded)
            return false; // polled without POLLIN: the connection broke
        client.inputEnded = true;
        if (!client.discarding && !client.input.empty() && client.input.back() != '\n')
            client.input += '\n';
        return true;
    }
    const int on = 1;
    setsockopt(client.fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    client.lastActivity = Clock::now();
    std::string_view data(buffer, static_cast<size_t>(count));
    if (client.discarding) {
        const size_t end = data.find('\n');
        if (end == std::string_view::npos) {
            client.discarded += data.size();
            return client.discarded <= m_limits.maxPending; // a line without end is no command
        }
        client.discarding = false;
        data.remove_prefix(end + 1);
    }
    client.input += data;
    return client.input.size() <= m_limits.maxPending;
}

bool ScpiServer::send(Client &client)
{
    const ssize_t count = ::send(client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL);
    if (count < 0)
        return errno == EAGAIN || errno == EINTR;
    client.output.erase(0, static_cast<size_t>(count));
    client.lastActivity = Clock::now();
    return true;
}

// Answers the complete lines received, up to the first that starts a reading.
void ScpiServer::answerLines(Client &client, Clock::time_point now)
{
    while (!client.busy && client.output.size() <= m_limits.maxPending) {
        const size_t end = client.input.find('\n');
        if (end == std::string::npos) {
            if (client.input.size() > m_limits.maxLine) {
                m_processor.pushError(inputBufferOverrun);
                client.discarded = client.input.size();
                client.input.clear();
                client.discarding = true;
            }
            return;
        }
        const std::string line = client.input.substr(0, end);
        client.input.erase(0, end + 1);
        if (line.size() > m_limits.maxLine) {
            m_processor.pushError(inputBufferOverrun);
            continue;
        }
        const ScpiReply reply = m_processor.process(line);
        const std::string response = reply.hasResponse ? reply.response + "\n" : std::string();
        if (reply.busy.count() > 0) {
            client.busy = true;
            client.dueAt = now + reply.busy;
            client.dueResponse = response;
        } else {
            client.output += response;
        }
    }
}

} // namespace veldrv::dmm
