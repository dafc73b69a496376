// A stand-in for a meter or for what listens on a port instead of one: a TCP server of one
// connection on 127.0.0.1 that answers each line as the test says.
#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A server of one connection that answers each line as answer() says: text to send (a line
// end is not added), or nothing to stay silent.
class ScriptedServer {
public:
    enum class Behaviour {
        Answer,     // sends each answer at once
        ByteByByte, // sends each answer a byte at a time
        HangUp,     // ends the connection after the first line
    };

    explicit ScriptedServer(std::function<std::optional<std::string>(const std::string &)> answer,
                            Behaviour behaviour = Behaviour::Answer)
        : m_answer(std::move(answer)), m_behaviour(behaviour)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(m_listener, 1);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }

    std::string resource() const { return "TCPIP::127.0.0.1::" + std::to_string(m_port) + "::SOCKET"; }

private:
    bool waitReadable(int fd)
    {
        while (!m_stop) {
            pollfd polled{fd, POLLIN, 0};
            if (poll(&polled, 1, 50) > 0)
                return true;
        }
        return false;
    }

    void serve()
    {
        if (!waitReadable(m_listener))
            return;
        const int fd = accept(m_listener, nullptr, nullptr);
        std::string input;
        char buffer[256];
        while (waitReadable(fd)) {
            const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            input.append(buffer, static_cast<size_t>(count));
            size_t end;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::optional<std::string> answer = m_answer(input.substr(0, end));
                input.erase(0, end + 1);
                const size_t piece = m_behaviour == Behaviour::ByteByByte ? 1 : std::string::npos;
                for (size_t at = 0; answer && at < answer->size(); at += piece) {
                    ::send(fd, answer->data() + at, std::min(piece, answer->size() - at), MSG_NOSIGNAL);
                    if (piece == 1)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (m_behaviour == Behaviour::HangUp) {
                    close(fd);
                    return;
                }
            }
        }
        close(fd);
    }

    std::function<std::optional<std::string>(const std::string &)> m_answer;
    Behaviour m_behaviour;
    int m_listener;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

