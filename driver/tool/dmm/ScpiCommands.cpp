#include "ScpiCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veldrv::dmm {
namespace {

// Several queries in one message answer in one line, separated by ';'.
void respond(ScpiReply &reply, const std::string &response)
{
    if (reply.hasResponse)
        reply.response += ';';
    reply.hasResponse = true;
    reply.response += response;
}

void none(const std::vector<std::string> &parameters)
{
    expectParameters(parameters, 0, 0);
}

// The one parameter of *ESE and *SRE: a register mask 0..255.
uint8_t maskParameter(const std::vector<std::string> &parameters)
{
    expectParameters(parameters, 1, 1);
    return static_cast<uint8_t>(std::lround(numericParameter(parameters[0], 0, 255, 0)));
}

double nplcParameter(const std::vector<std::string> &parameters)
{
    expectParameters(parameters, 1, 1);
    const std::vector<IntegrationTime> &times = integrationTimes();
    return integrationTime(numericParameter(parameters[0], times.front().nplc, times.back().nplc, 10)).nplc;
}

} // namespace

const std::vector<ScpiCommands::Command> &ScpiCommands::table()
{
    static const std::vector<Command> commands = [] {
        using P = ScpiProcessor;
        using Params = const std::vector<std::string> &;
        std::vector<Command> list{
            {"*IDN", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, s.m_dmm.identity()); }},
            {"*RST", false, [](P &s, Params p, ScpiReply &) { none(p); s.reset(); }},
            {"*CLS", false,
             [](P &s, Params p, ScpiReply &) {
                 none(p);
                 s.m_errors.clear();
                 s.m_eventStatus = 0;
             }},
            // Every command is complete when the next is read, so *OPC and *OPC? need not wait.
            {"*OPC", true, [](P &, Params p, ScpiReply &r) { none(p); respond(r, "1"); }},
            {"*OPC", false, [](P &s, Params p, ScpiReply &) { none(p); s.m_eventStatus |= operationComplete; }},
            {"*WAI", false, [](P &, Params p, ScpiReply &) { none(p); }},
            {"*TST", true, [](P &, Params p, ScpiReply &r) { none(p); respond(r, "+0"); }},
            {"*ESR", true,
             [](P &s, Params p, ScpiReply &r) {
                 none(p);
                 respond(r, std::to_string(s.m_eventStatus));
                 s.m_eventStatus = 0; // reading the register clears it
             }},
            {"*ESE", false, [](P &s, Params p, ScpiReply &) { s.m_eventEnable = maskParameter(p); }},
            {"*ESE", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, std::to_string(s.m_eventEnable)); }},
            {"*STB", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, std::to_string(s.statusByte(r))); }},
            // The summary bit cannot enable itself.
            {"*SRE", false,
             [](P &s, Params p, ScpiReply &) { s.m_serviceEnable = maskParameter(p) & ~requestService; }},
            {"*SRE", true,
             [](P &s, Params p, ScpiReply &r) { none(p); respond(r, std::to_string(s.m_serviceEnable)); }},
            {"ABORt", false, [](P &, Params p, ScpiReply &) { none(p); }},
            {"CONFigure:VOLTage[:DC]", false, [](P &s, Params p, ScpiReply &) { s.configure(Function::DcVoltage, p); }},
            {"CONFigure:CURRent[:DC]", false, [](P &s, Params p, ScpiReply &) { s.configure(Function::DcCurrent, p); }},
            {"CONFigure", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, s.configuration()); }},
            {"MEASure:VOLTage[:DC]", true,
             [](P &s, Params p, ScpiReply &r) {
                 s.configure(Function::DcVoltage, p);
                 respond(r, numberText(s.takeReading(r)));
             }},
            {"MEASure:CURRent[:DC]", true,
             [](P &s, Params p, ScpiReply &r) {
                 s.configure(Function::DcCurrent, p);
                 respond(r, numberText(s.takeReading(r)));
             }},
            {"READ", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, numberText(s.takeReading(r))); }},
            {"INITiate[:IMMediate]", false,
             [](P &s, Params p, ScpiReply &r) { none(p); s.m_lastReading = s.takeReading(r); }},
            {"FETCh", true,
             [](P &s, Params p, ScpiReply &r) {
                 none(p);
                 if (!s.m_lastReading)
                     throw ScpiError{dataStale};
                 respond(r, numberText(*s.m_lastReading));
             }},
            {"[SENSe:]VOLTage[:DC]:NPLCycles", false, [](P &s, Params p, ScpiReply &) { s.m_nplc[0] = nplcParameter(p); }},
            {"[SENSe:]CURRent[:DC]:NPLCycles", false, [](P &s, Params p, ScpiReply &) { s.m_nplc[1] = nplcParameter(p); }},
            {"[SENSe:]VOLTage[:DC]:NPLCycles", true,
             [](P &s, Params p, ScpiReply &r) { none(p); respond(r, numberText(s.m_nplc[0])); }},
            {"[SENSe:]CURRent[:DC]:NPLCycles", true,
             [](P &s, Params p, ScpiReply &r) { none(p); respond(r, numberText(s.m_nplc[1])); }},
            {"ROUTe:CLOSe", false,
             [](P &s, Params p, ScpiReply &) {
                 expectParameters(p, 1, 1);
                 s.m_scannerChannel = channelListParameter(p[0], firstScannerChannel, lastScannerChannel);
             }},
            {"ROUTe:CLOSe", true,
             [](P &s, Params p, ScpiReply &r) {
                 expectParameters(p, 1, 1);
                 const int channel = channelListParameter(p[0], firstScannerChannel, lastScannerChannel);
                 respond(r, s.m_scannerChannel == channel ? "1" : "0");
             }},
            {"ROUTe:OPEN", false,
             [](P &s, Params p, ScpiReply &) {
                 expectParameters(p, 0, 1);
                 if (p.empty() || s.m_scannerChannel == channelListParameter(p[0], firstScannerChannel,
                                                                             lastScannerChannel))
                     s.m_scannerChannel.reset();
             }},
            {"SYSTem:ERRor[:NEXT]", true,
             [](P &s, Params p, ScpiReply &r) {
                 none(p);
                 const int code = s.m_errors.empty() ? noError : s.m_errors.front();
                 if (!s.m_errors.empty())
                     s.m_errors.pop_front();
                 respond(r, (code == noError ? std::string("+0") : std::to_string(code)) + ",\"" +
                                std::string(scpiErrorText(code)) + "\"");
             }},
            {"SYSTem:VERSion", true, [](P &, Params p, ScpiReply &r) { none(p); respond(r, "1999.0"); }},
            {"SIMulate:PROBe", false,
             [](P &s, Params p, ScpiReply &) {
                 expectParameters(p, 1, 1);
                 if (equalsIgnoringCase(p[0], "NONE"))
                     s.m_probeChannel.reset();
                 else
                     s.m_probeChannel = static_cast<int>(numericParameter(p[0], 0, maxChannels - 1, 0));
             }},
            {"SIMulate:PROBe", true,
             [](P &s, Params p, ScpiReply &r) {
                 none(p);
                 respond(r, s.m_probeChannel ? std::to_string(*s.m_probeChannel) : "NONE");
             }},
        };
        for (auto &command : list)
            command.nodes = patternNodes(command.pattern);
        return list;
    }();
    return commands;
}

} // namespace veldrv::dmm
