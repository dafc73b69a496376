// The measurement and trigger commands: how readings are set up, started, triggered and sent.
#include "ScpiCommands.h"

namespace veldrv::dmm {
namespace {

// Both counts use this range. Each may reach readingMemory on its own; their product is checked
// only by initiate, which refuses too large a pair with tooMuchData.
constexpr Limits countLimits{1, readingMemory, 1};
// TRIGger:DELay [s]; DEF is the automatic delay.
constexpr Limits delayLimits{0, 3600, automaticTriggerDelay};

} // namespace

void ScpiCommands::addMeasurement(List &list)
{
    // READ? is INITiate and FETCh? in one; with bus triggers it could never answer.
    const auto read = [](P &s, ScpiReply &r) {
        // Checked before initiate, so a refused READ? neither clears the old readings nor leaves
        // triggers awaited.
        if (s.m_settings.triggerSource == TriggerSource::Bus)
            throw ScpiError{triggerDeadlock};
        // With any other source, initiate runs all its triggers before it returns, so fetch finds
        // none awaited. A measurement still waiting makes it throw initIgnored.
        s.initiate(r);
        respond(r, s.fetch());
    };
    for (const Function function : {Function::DcVoltage, Function::DcCurrent}) {
        const std::string name = function == Function::DcVoltage ? "VOLTage[:DC]" : "CURRent[:DC]";
        list.push_back({"CONFigure:" + name, false,
                        [function](P &s, Params p, ScpiReply &) { s.configure(function, p); }});
        list.push_back({"MEASure:" + name, true, [function, read](P &s, Params p, ScpiReply &r) {
                            // configure checks the parameters before it changes a setting, so a
                            // bad range leaves everything as it was. It also ends a waiting
                            // measurement, which would otherwise make initiate refuse.
                            s.configure(function, p);
                            read(s, r);
                        }});
    }
    list.insert(list.end(), {
        {"CONFigure", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, s.configuration()); }},
        {"READ", true, [read](P &s, Params p, ScpiReply &r) { none(p); read(s, r); }},
        {"INITiate[:IMMediate]", false, [](P &s, Params p, ScpiReply &r) { none(p); s.initiate(r); }},
        {"FETCh", true, [](P &s, Params p, ScpiReply &r) { none(p); respond(r, s.fetch()); }},
    });
}

void ScpiCommands::addTrigger(List &list)
{
    // ABORt keeps the readings already taken: with a trigger count of 3 and one *TRG received,
    // FETCh? then returns that one trigger's samples.
    list.insert(list.end(), {
        {"ABORt", false, [](P &s, Params p, ScpiReply &) { none(p); s.m_triggersAwaited = 0; }},
        {"*TRG", false,
         [](P &s, Params p, ScpiReply &r) {
             none(p);
             // trigger lowers m_triggersAwaited without a check of its own, so this test keeps the
             // count from going below zero.
             if (s.m_settings.triggerSource != TriggerSource::Bus || s.m_triggersAwaited == 0)
                 throw ScpiError{triggerIgnored};
             s.trigger(r);
         }},
        {"TRIGger[:SEQuence]:SOURce", false,
         [](P &s, Params p, ScpiReply &) {
             expectParameters(p, 1, 1);
             // The keyword's index becomes the enumerator, so this list, TriggerSource and the
             // names in the query below must keep one order: BUS is index 1 in each.
             s.m_settings.triggerSource =
                 static_cast<TriggerSource>(keywordParameter(p[0], {"IMMediate", "BUS", "EXTernal"}));
         }},
        {"TRIGger[:SEQuence]:SOURce", true,
         [](P &s, Params p, ScpiReply &r) {
             none(p);
             static const char *const names[] = {"IMM", "BUS", "EXT"};
             respond(r, names[static_cast<int>(s.m_settings.triggerSource)]);
         }},
        {"TRIGger[:SEQuence]:DELay", false,
         [](P &s, Params p, ScpiReply &) {
             expectParameters(p, 1, 1);
             // AUTO and DEF store an empty optional, which stands for the automatic delay; "500
             // MS" stores a fixed 0.5.
             s.m_settings.triggerDelay = automaticOrNumber(p[0], delayLimits, "S");
         }},
        {"TRIGger[:SEQuence]:DELay", true,
         [](P &s, Params p, ScpiReply &r) {
             // MAX answers 3600. Without a parameter the answer is the delay in effect, fixed or
             // automatic; only the AUTO query tells the two apart.
             const std::optional<double> limit = limitQuery(p, delayLimits);
             respond(r, numberText(limit.value_or(s.m_settings.triggerDelay.value_or(automaticTriggerDelay))));
         }},
        // Off keeps the delay the meter chose as a fixed one.
        {"TRIGger[:SEQuence]:DELay:AUTO", false,
         [](P &s, Params p, ScpiReply &) {
             expectParameters(p, 1, 1);
             const bool automatic = booleanParameter(p[0]);
             if (automatic)
                 s.m_settings.triggerDelay.reset();
             else if (!s.m_settings.triggerDelay)
                 s.m_settings.triggerDelay = automaticTriggerDelay;
         }},
        {"TRIGger[:SEQuence]:DELay:AUTO", true,
         [](P &s, Params p, ScpiReply &r) { none(p); respond(r, s.m_settings.triggerDelay ? "0" : "1"); }},
    });
    addCount(list, "TRIGger[:SEQuence]:COUNt", &MeterSettings::triggerCount, countLimits);
    addCount(list, "SAMPle:COUNt", &MeterSettings::sampleCount, countLimits);
}

} // namespace veldrv::dmm
