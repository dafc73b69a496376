/*
 * Turns the words after "dmm" into DmmOptions and serves a simulated meter with them.
 * parseDmmOptions checks each value on its own and stops at the first wrong one, before any card
 * is opened. runDmm then stacks three objects, the meter on the card, the SCPI processor on the
 * meter and the server on the processor, and stays in the server's loop until the stop flag is
 * set.
 */
#include "DmmCommand.h"

#include "NumberText.h"
#include "ScpiServer.h"

#include <cstdio>
#include <ostream>
#include <random>

namespace veldrv {

// A const object at namespace scope is normally private to its source file; the extern declaration
// in the header is what lets the help of veldrv-sim use this one. Its indentation and final
// newline have to fit the command list it is printed into.
const char *const dmmUsage = R"(  dmm [OPTIONS]    A simulated bench multimeter with a 16-channel scanner,
                   wired to the outputs of one simulated card, answering
                   SCPI on a raw TCP socket (resource TCPIP::HOST::PORT::SOCKET).
                   Options:
                     --listen ADDR:PORT  where to listen (default 127.0.0.1:5025;
                                         port 0 picks a free port, printed)
                     --card BASE         the card measured (default the first)
                     --seed N            seed of the reading noise (default random,
                                         printed)
                     --serial S          serial number in the *IDN? answer
                                         (default SIM and six digits of the seed)
                     --noise PPM         noise at 1 NPLC in ppm of range (default 2)
                     --fault CH=KIND     channel CH misbehaves; KIND is stuck
                                         (output fixed at mid-scale), range:N
                                         (range switches set for range N),
                                         reversed (leads swapped) or open (not
                                         connected); may be repeated
                     --idle SECONDS      close clients silent this long (default
                                         300; a reading in progress is no silence)
                   Up to 16 clients at once. Commands: *IDN? *RST *CLS *OPC
                   *OPC? *WAI *TST? *ESR? *ESE n *ESE? *STB? *SRE n *SRE? *TRG
                   CONF:VOLT:DC [range[,res]] CONF:CURR:DC [range[,res]] CONF?
                   MEAS:VOLT:DC? MEAS:CURR:DC? READ? INIT FETC? ABOR
                   FUNC "VOLT:DC"|"CURR:DC" FUNC? VOLT:DC:RANG r VOLT:DC:RANG:AUTO
                   ON|OFF|ONCE VOLT:DC:NPLC n (n rounded up to 0.02, 0.2, 1, 10 or
                   100) and the same for CURR:DC, ZERO:AUTO ON|OFF|ONCE
                   VOLT:DC:IMP:AUTO ON|OFF TRIG:SOUR IMM|BUS|EXT TRIG:COUN n
                   TRIG:DEL s TRIG:DEL:AUTO ON|OFF SAMP:COUN n ROUT:CLOS
                   (@101)..(@116) ROUT:OPEN SYST:ERR? SYST:VERS? SYST:REM SYST:LOC
                   DISP ON|OFF DISP:TEXT "t" DISP:TEXT:CLE FORM:DATA ASC, each
                   setting's query (RANG? MAX and the like answer the limit),
                   and SIM:PROB n (or NONE): the card channel the bare probe
                   touches while no scanner channel is closed (channel 0 at
                   start). Numbers take MIN, MAX, DEF and units (10 V, 100 mV,
                   10 mA, 5 ms); DEF or AUTO for a range is auto range. READ?
                   sends TRIG:COUN x SAMP:COUN readings, comma-separated; with
                   TRIG:SOUR BUS, INIT waits for *TRG. A reading takes n x 20 ms.
                   After ';' a header continues the path of the one before
                   unless it starts with ':'.
)";

// Also used for the --seed of detune and age, so all three accept the same numbers.
std::optional<uint64_t> parseSeed(const std::string &text)
{
    return dmm::parseNumber<uint64_t>(text);
}

std::optional<DmmOptions> parseDmmOptions(const std::vector<std::string> &args, std::string &problem)
{
    DmmOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &option = args[i];
        // Checked ahead of the missing value, so that an unknown word in last place is called
        // unexpected. The chain below ends in a plain else for --idle: an option added to this
        // list without its own branch would be read as a number of seconds.
        const bool known =
            option == "--listen" || option == "--card" || option == "--seed" || option == "--noise" ||
            option == "--fault" || option == "--idle" || option == "--serial";
        if (!known) {
            problem = "unexpected argument \"" + option + "\" for dmm";
            return std::nullopt;
        }
        if (i + 1 == args.size()) {
            problem = option + " needs a value";
            return std::nullopt;
        }
        // Steps over the value, so the loop sees options only. The value is taken as it stands:
        // after "--card --seed" the card is "--seed". An option given again replaces the earlier
        // value, except that --fault collects channels.
        const std::string &value = args[++i];
        if (option == "--listen") {
            // The last colon separates the port, because an IPv6 address has colons of its own.
            // "[::1]:5025" gives the host "[::1]", which loses its brackets below, and the port
            // 5025.
            const size_t colon = value.rfind(':');
            std::string host = colon == std::string::npos ? "" : value.substr(0, colon);
            if (host.size() > 2 && host.front() == '[' && host.back() == ']')
                host = host.substr(1, host.size() - 2);
            // Without a colon there is neither host nor port, and the test below refuses the
            // value.
            const std::optional<int> port =
                colon == std::string::npos ? std::nullopt : dmm::parseNumber<int>(value.substr(colon + 1));
            if (host.empty() || !port || *port < 0 || *port > 65535) {
                problem = "--listen \"" + value + "\" is not ADDR:PORT, for example 127.0.0.1:5025";
                return std::nullopt;
            }
            options.host = host;
            options.port = std::to_string(*port);
        } else if (option == "--card") {
            // Kept as typed, since the cards are not known yet; cardArgument checks it once they
            // are.
            options.card = value;
        } else if (option == "--seed") {
            options.seed = parseSeed(value);
            if (!options.seed) {
                problem = "--seed \"" + value + "\" is not a whole number";
                return std::nullopt;
            }
        } else if (option == "--serial") {
            if (!dmm::validSerial(value)) {
                problem = "--serial \"" + value + "\" is not a serial number (1 to 40 letters, digits or signs, "
                          "no spaces, commas or semicolons)";
                return std::nullopt;
            }
            options.serial = value;
        } else if (option == "--noise") {
            const std::optional<double> noise = dmm::parseNumber<double>(value);
            if (!noise || *noise < 0 || *noise > 1e6) {
                problem = "--noise \"" + value + "\" is not a number of ppm from 0 to 1000000";
                return std::nullopt;
            }
            options.noisePpm = *noise;
        } else if (option == "--fault") {
            // parseFault writes the reason to problem itself. The map is keyed by channel, so
            // faults on different channels add up, while a second one for the same channel
            // replaces the first.
            const auto fault = dmm::parseFault(value, problem);
            if (!fault)
                return std::nullopt;
            options.faults[fault->first] = fault->second;
        } else {
            const std::optional<int> seconds = dmm::parseNumber<int>(value);
            if (!seconds || *seconds < 1) {
                problem = "--idle \"" + value + "\" is not a number of seconds of 1 or more";
                return std::nullopt;
            }
            // Converted to the milliseconds of the field, so 300 becomes 300000.
            options.idle = std::chrono::seconds(*seconds);
        }
    }
    return options;
}

int runDmm(const SimCard &card, const DmmOptions &options, std::ostream &out, std::ostream &err,
           const volatile std::sig_atomic_t &stop)
{
    // Drawn here and not inside the meter, so that the seed can be printed and a run repeated with
    // --seed.
    const uint64_t seed = options.seed ? *options.seed : std::random_device()();
    // Each object takes the one before it, so the order is fixed, and they are destroyed in the
    // reverse order.
    dmm::SimulatedDmm meter(card, seed, options.noisePpm, options.faults, options.serial);
    dmm::ScpiProcessor processor(meter);
    dmm::ServerLimits limits;
    limits.idle = options.idle;
    // The server is built inside the try block, so a std::runtime_error from setting it up, as
    // well as one from running it, ends in a message and exit code 1. Other exceptions pass
    // through.
    try {
        dmm::ScpiServer server(processor, options.host, options.port, limits);
        char base[8];
        std::snprintf(base, sizeof base, "%04X", card.entry().base);
        // Has to come before run, which does not return until the meter stops. With port 0 this
        // line tells the user which port to connect to, and endl flushes it so that a program
        // reading through a pipe gets it at once.
        out << "Simulated meter on card " << base << " (" << card.channels() << " channels, noise seed " << seed
            << ") listening on " << server.address() << "; press Ctrl+C to stop.\n"
            << "Serial number " << meter.serial() << "; accuracy as 'calib-cli standards add' takes it: "
            << dmm::accuracyOptions() << std::endl;
        server.run(stop);
        out << "Simulated meter stopped." << std::endl;
    } catch (const std::runtime_error &error) {
        err << "veldrv-sim: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace veldrv
