// The real veldrv-sim dmm as a program, and a plain TCP client of it, as a foreign program
// talks to a meter on its raw SCPI port.
#pragma once

#include "TestSupport.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dmmtest {

using Clock = std::chrono::steady_clock;
constexpr auto generous = std::chrono::seconds(20);

// A plain TCP client of the meter on 127.0.0.1.
class Client {
public:
    explicit Client(int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~Client() { close(m_fd); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool connected() const { return m_connected; }

    // False once the server has closed the connection.
    bool send(const std::string &data)
    {
        for (size_t sent = 0; sent < data.size();) {
            const ssize_t count = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                return false;
            sent += static_cast<size_t>(count);
        }
        return true;
    }

    // Ends the sending side only, as a client does after its last query.
    void shutdownSending() { shutdown(m_fd, SHUT_WR); }

    // The next line, or nothing when the connection closed or nothing came by the deadline.
    std::optional<std::string> line(Clock::duration wait = generous)
    {
        const Clock::time_point deadline = Clock::now() + wait;
        for (;;) {
            const size_t end = m_input.find('\n');
            if (end != std::string::npos) {
                std::string text = m_input.substr(0, end);
                m_input.erase(0, end + 1);
                return text;
            }
            pollfd polled{m_fd, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || poll(&polled, 1, static_cast<int>(left)) <= 0)
                return std::nullopt;
            char buffer[4096];
            const ssize_t count = recv(m_fd, buffer, sizeof buffer, 0);
            if (count <= 0) {
                m_closed = true;
                return std::nullopt;
            }
            m_input.append(buffer, static_cast<size_t>(count));
        }
    }

    std::optional<std::string> ask(const std::string &query)
    {
        return send(query + "\n") ? line() : std::nullopt;
    }

    // Waits (up to a generous deadline) until the server hangs up, reading what comes meanwhile.
    bool closedByServer()
    {
        const Clock::time_point deadline = Clock::now() + generous;
        while (!m_closed && Clock::now() < deadline)
            line(deadline - Clock::now());
        return m_closed;
    }

private:
    int m_fd;
    bool m_connected = false;
    bool m_closed = false;
    std::string m_input;
};

// veldrv-sim dmm started with args on the simulated card 48E8 at D800 of its own state folder,
// its standard output read through a pipe. Killed at the end unless it has ended.
class DmmProcess {
public:
    explicit DmmProcess(const std::vector<std::string> &args)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            setenv("VELDRV_SIM_DIR", m_state.path().c_str(), 1);
            setenv("VELDRV_SIM_CARDS", "48E8@D800:D400", 1);
            std::vector<char *> argv{const_cast<char *>(VELDRV_SIM_PATH)};
            for (const std::string &arg : args)
                argv.push_back(const_cast<char *>(arg.c_str()));
            argv.push_back(nullptr);
            execv(VELDRV_SIM_PATH, argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        m_output = pipeEnds[0];
    }
    ~DmmProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            close(m_output);
    }
    DmmProcess(const DmmProcess &) = delete;
    DmmProcess &operator=(const DmmProcess &) = delete;

    // The folder of the simulated cards' state, shared with the test's own SimBackend.
    const std::string &state() const { return m_state.path(); }

    // What the program printed until text appeared, the program ended or the deadline passed.
    std::string outputUntil(const std::string &text)
    {
        const Clock::time_point deadline = Clock::now() + generous;
        while (m_output >= 0 && m_printed.find(text) == std::string::npos && Clock::now() < deadline) {
            pollfd polled{m_output, POLLIN, 0};
            if (poll(&polled, 1, 100) <= 0)
                continue;
            char buffer[512];
            const ssize_t count = read(m_output, buffer, sizeof buffer);
            if (count <= 0)
                break;
            m_printed.append(buffer, static_cast<size_t>(count));
        }
        return m_printed;
    }

    // The port it listens on as its banner says (started with --listen 127.0.0.1:0); 0 when
    // no banner came.
    int port()
    {
        const std::string banner = outputUntil("; press Ctrl+C");
        const std::string marker = "listening on 127.0.0.1:";
        const size_t at = banner.find(marker);
        return at == std::string::npos ? 0 : std::stoi(banner.substr(at + marker.size()));
    }

    void interrupt() { kill(m_pid, SIGINT); }

    // The exit status once the program has ended, or -1 when it is still running at the deadline.
    int exitStatus()
    {
        const Clock::time_point deadline = Clock::now() + generous;
        int status = 0;
        while (m_pid > 0 && Clock::now() < deadline) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    TempDir m_state;
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_printed;
};

} // namespace dmmtest
