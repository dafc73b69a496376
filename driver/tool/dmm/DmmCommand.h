// veldrv-sim dmm: the simulated meter on a TCP socket, measuring one simulated card.
#pragma once

#include "SimulatedDmm.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veldrv {

struct DmmOptions {
    std::string host = "127.0.0.1";          // where to listen; only this machine by default
    std::string port = "5025";               // the usual raw SCPI port; 0 picks a free one
    std::optional<std::string> card;         // BASE of the card measured; the first card when absent
    std::optional<uint64_t> seed;            // of the noise; a random one when absent
    std::string serial;                      // reported by *IDN?; derived from the seed when empty
    double noisePpm = 2;                     // noise at 1 power-line cycle [ppm of range]
    std::map<int, dmm::ChannelFault> faults; // misbehaving channels
    std::chrono::milliseconds idle{300000};  // silent clients are closed after this
};

// A seed of random numbers as typed: a whole number, at most 2^64 - 1.
std::optional<uint64_t> parseSeed(const std::string &text);

// The help text of the dmm command, part of veldrv-sim --help.
extern const char *const dmmUsage;

// The options after "dmm"; nothing, with problem set to one line, when one is wrong.
std::optional<DmmOptions> parseDmmOptions(const std::vector<std::string> &args, std::string &problem);

// Serves the meter on card until stop becomes non-zero. Prints the address it listens on (with
// port 0 the port chosen) as soon as clients can connect. Returns a veldrv-sim exit code.
int runDmm(const SimCard &card, const DmmOptions &options, std::ostream &out, std::ostream &err,
           const volatile std::sig_atomic_t &stop);

} // namespace veldrv
