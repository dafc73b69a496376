// The simulated meter served on a free port of 127.0.0.1 by a thread of the test, measuring a
// simulated card of the test.
#pragma once

#include "ScpiServer.h"

#include <csignal>
#include <string>
#include <thread>

// Runs the server's loop on a thread of its own for as long as the object lives. The member order
// matters: the processor is built on the meter, the server on the processor, and the thread starts
// last, when m_stop is already initialised.
class SimulatedMeterServer {
public:
    explicit SimulatedMeterServer(const veldrv::SimCard &card, uint64_t seed = 1, double noisePpm = 0,
                                  std::map<int, veldrv::dmm::ChannelFault> faults = {},
                                  veldrv::dmm::ServerLimits limits = {})
        : m_dmm(card, seed, noisePpm, std::move(faults)), m_processor(m_dmm),
          m_server(m_processor, "127.0.0.1", "0", limits), m_thread([this] { m_server.run(m_stop); })
    {
    }
    ~SimulatedMeterServer()
    {
        // Set before join(), which waits for run() to return, so the thread cannot outlive the
        // members it uses.
        m_stop = 1;
        m_thread.join();
    }
    SimulatedMeterServer(const SimulatedMeterServer &) = delete;
    SimulatedMeterServer &operator=(const SimulatedMeterServer &) = delete;

    int port() const { return m_server.port(); }
    std::string resource() const { return "TCPIP::127.0.0.1::" + std::to_string(port()) + "::SOCKET"; }

private:
    veldrv::dmm::SimulatedDmm m_dmm;
    veldrv::dmm::ScpiProcessor m_processor;
    veldrv::dmm::ScpiServer m_server;
    volatile std::sig_atomic_t m_stop = 0;
    std::thread m_thread;
};
