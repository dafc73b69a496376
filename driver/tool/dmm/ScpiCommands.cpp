/*
 * Builds the table that ties header patterns to handlers, and supplies the common, system, display
 * and scanner commands along with helpers for the other parts. On first use table() gathers the
 * parts and then parses their patterns. ScpiProcessor::execute walks the table in order and calls
 * the first entry whose query flag and header both match. Handlers check their parameters, read or
 * change the processor's state, and add answers to the one reply the whole message shares. A
 * handler that fails throws ScpiError; process queues its code and drops the rest of the message.
 */
#include "ScpiCommands.h"

#include <cmath>

namespace veldrv::dmm {
namespace {

// The one parameter of *ESE and *SRE: a register mask 0..255.
uint8_t maskParameter(const std::vector<std::string> &parameters)
{
    expectParameters(parameters, 1, 1);
    // The limits apply before rounding: 254.6 becomes 255, but 255.4 is refused, so the result
    // fits the eight bits.
    return static_cast<uint8_t>(std::lround(numericParameter(parameters[0], {0, 255, 0})));
}

// A string as the meter sends it: in double quotes, a quote inside doubled.
std::string quotedText(const std::string &text)
{
    std::string quoted = "\"";
    // The text 5" goes out as "5""", which stringParameter reads back as 5".
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

void respond(ScpiReply &reply, const std::string &response)
{
    // The flag, not the text, tells whether an answer came before, so an empty answer still gets
    // its separator. statusByte reads the same flag for its message bit.
    if (reply.hasResponse)
        reply.response += ';';
    reply.hasResponse = true;
    reply.response += response;
}

void none(const std::vector<std::string> &parameters)
{
    expectParameters(parameters, 0, 0);
}

const ScpiCommands::List &ScpiCommands::table()
{
    static const List commands = [] {
        List list;
        addCommon(list);
        addMeasurement(list);
        addTrigger(list);
        addSense(list);
        addSystem(list);
        // This must follow the last insertion. A growing vector moves its commands, and a short
        // string may hold its characters inside the object, so views taken earlier could dangle.
        // Returning the list is harmless, as the vector keeps its element storage.
        for (auto &command : list)
            command.nodes = patternNodes(command.pattern); // views into the patterns, which stay put now
        return list;
    }();
    return commands;
}

void ScpiCommands::addSwitch(List &list, const std::string &pattern, bool MeterSettings::*setting, bool once)
{
    // The handlers outlive this call inside the static table, so they capture by value; a
    // reference to a parameter would dangle.
    list.push_back({pattern, false, [setting, once](P &s, Params p, ScpiReply &) {
                        expectParameters(p, 1, 1);
                        // ONCE gives false without reaching booleanParameter, which would throw
                        // for it. Where once is not set, ONCE does go there and is refused with
                        // illegalParameterValue.
                        s.m_settings.*setting = !(once && keywordMatches("ONCE", p[0])) && booleanParameter(p[0]);
                    }});
    list.push_back({pattern, true, [setting](P &s, Params p, ScpiReply &r) {
                        none(p);
                        respond(r, s.m_settings.*setting ? "1" : "0");
                    }});
}

void ScpiCommands::addCount(List &list, const std::string &pattern, int MeterSettings::*setting, const Limits &limits)
{
    list.push_back({pattern, false, [setting, limits](P &s, Params p, ScpiReply &) {
                        expectParameters(p, 1, 1);
                        // The limits are checked before rounding: with a minimum of 1, 2.5 becomes
                        // 3, but 0.6 is refused although it would round to 1. Limits passed in
                        // must fit an int.
                        s.m_settings.*setting = static_cast<int>(std::lround(numericParameter(p[0], limits)));
                    }});
    list.push_back({pattern, true, [setting, limits](P &s, Params p, ScpiReply &r) {
                        // limitQuery gives a value only for MIN, MAX or DEF; without a parameter
                        // the present setting is answered.
                        const double count = limitQuery(p, limits).value_or(s.m_settings.*setting);
                        // The plus sign is added by hand, which suits only limits that allow no
                        // negative count; a setting of 3 answers "+3".
                        respond(r, "+" + std::to_string(std::lround(count)));
                    }});
}

void ScpiCommands::addCommon(List &list)
{
    // In *STB? the status byte is worked out before respond marks the reply, so a lone *STB? does
    // not count its own answer as a waiting message, whereas in *IDN?;*STB? the identity does
    // count.
    list.insert(list.end(), {
        {"*IDN", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, s.m_dmm.identity()); }},
        {"*RST", false, [](P &s, Params p, ScpiReply &) { none(p); s.reset(); }},
        {"*CLS", false,
         [](P &s, Params p, ScpiReply &) {
             // Comes first, so that *CLS with a stray parameter is refused before anything is
             // cleared. The enable masks are left alone either way.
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
             // The answer must be made before the register is cleared, or it would always be 0.
             respond(r, std::to_string(s.m_eventStatus));
             s.m_eventStatus = 0; // reading the register clears it
         }},
        {"*ESE", false, [](P &s, Params p, ScpiReply &) { s.m_eventEnable = maskParameter(p); }},
        {"*ESE", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, std::to_string(s.m_eventEnable)); }},
        {"*STB", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, std::to_string(s.statusByte(r))); }},
        // The summary bit cannot enable itself.
        {"*SRE", false, [](P &s, Params p, ScpiReply &) { s.m_serviceEnable = maskParameter(p) & ~requestService; }},
        {"*SRE", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, std::to_string(s.m_serviceEnable)); }},
    });
}

void ScpiCommands::addSystem(List &list)
{
    list.insert(list.end(), {
        {"SYSTem:ERRor[:NEXT]", true,
         [](P &s, Params p, ScpiReply &r) {
             none(p);
             // Takes the oldest error, as pushError adds at the back. The code is copied before
             // pop_front removes it, and an empty queue answers noError as often as it is asked.
             const int code = s.m_errors.empty() ? noError : s.m_errors.front();
             if (!s.m_errors.empty())
                 s.m_errors.pop_front();
             respond(r, (code == noError ? std::string("+0") : std::to_string(code)) + ",\"" +
                            std::string(scpiErrorText(code)) + "\"");
         }},
        {"SYSTem:VERSion", true, [](P &, Params p, ScpiReply &r) { none(p); respond(r, "1999.0"); }},
        // Nothing to lock: the simulated meter has no front panel keys.
        {"SYSTem:REMote", false, [](P &, Params p, ScpiReply &) { none(p); }},
        {"SYSTem:LOCal", false, [](P &, Params p, ScpiReply &) { none(p); }},
        {"DISPlay:TEXT[:DATA]", false,
         [](P &s, Params p, ScpiReply &) {
             expectParameters(p, 1, 1);
             std::string text = stringParameter(p[0]);
             // The width applies to the contents: the enclosing quotes do not count and a doubled
             // quote counts once. Text that is too long leaves the old text showing.
             if (text.size() > displayWidth)
                 throw ScpiError{tooMuchData};
             s.m_settings.displayText = std::move(text);
         }},
        {"DISPlay:TEXT[:DATA]", true,
         [](P &s, Params p, ScpiReply &r) { none(p); respond(r, quotedText(s.m_settings.displayText)); }},
        {"DISPlay:TEXT:CLEar", false, [](P &s, Params p, ScpiReply &) { none(p); s.m_settings.displayText.clear(); }},
        // Readings go out as text only.
        {"FORMat[:DATA]", false,
         [](P &, Params p, ScpiReply &) {
             expectParameters(p, 1, 1);
             // Called only for its check: the index is dropped, and any keyword but ASCii throws.
             keywordParameter(p[0], {"ASCii"});
         }},
        {"FORMat[:DATA]", true, [](P &, Params p, ScpiReply &r) { none(p); respond(r, "ASC"); }},
        {"ROUTe:CLOSe", false,
         [](P &s, Params p, ScpiReply &) {
             expectParameters(p, 1, 1);
             // There is a single slot, so closing a channel replaces the one closed before.
             // measuredChannel prefers it to the probe until ROUTe:OPEN empties it.
             s.m_settings.scannerChannel = channelListParameter(p[0], firstScannerChannel, lastScannerChannel);
         }},
        {"ROUTe:CLOSe", true,
         [](P &s, Params p, ScpiReply &r) {
             expectParameters(p, 1, 1);
             const int channel = channelListParameter(p[0], firstScannerChannel, lastScannerChannel);
             // An empty optional equals no number, so with nothing closed each valid channel
             // answers 0.
             respond(r, s.m_settings.scannerChannel == channel ? "1" : "0");
         }},
        {"ROUTe:OPEN", false,
         [](P &s, Params p, ScpiReply &) {
             expectParameters(p, 0, 1);
             // Without a parameter, whatever is closed opens. Naming a channel that is not closed
             // changes nothing, but one out of range still throws. The empty test must come first,
             // as p[0] needs a parameter.
             if (p.empty() || s.m_settings.scannerChannel ==
                                  channelListParameter(p[0], firstScannerChannel, lastScannerChannel))
                 s.m_settings.scannerChannel.reset();
         }},
        {"SIMulate:PROBe", false,
         [](P &s, Params p, ScpiReply &) {
             expectParameters(p, 1, 1);
             // NONE is tested first because numericParameter would refuse it as an unknown
             // keyword. The probe is kept outside m_settings, so *RST leaves it connected where it
             // was.
             if (equalsIgnoringCase(p[0], "NONE"))
                 s.m_probeChannel.reset();
             else
                 s.m_probeChannel = static_cast<int>(numericParameter(p[0], {0, maxChannels - 1, 0}));
         }},
        {"SIMulate:PROBe", true,
         [](P &s, Params p, ScpiReply &r) {
             none(p);
             respond(r, s.m_probeChannel ? std::to_string(*s.m_probeChannel) : "NONE");
         }},
    });
    addSwitch(list, "DISPlay[:STATe]", &MeterSettings::display);
}

} // namespace veldrv::dmm
