// The sense commands: which function the meter measures, and each function's range, integration
// time and input settings.
#include "ScpiCommands.h"

namespace veldrv::dmm {
namespace {

// The pattern serves twice: it is matched against the text of FUNCtion's parameter, and it follows
// [SENSe:] in the headers of each function's own commands.
struct FunctionName {
    Function function;
    std::string_view pattern; // in headers and in FUNCtion's string
    std::string_view answer;  // FUNCtion?'s
};
// The order must follow the numeric values of Function, because FUNCtion? uses the enumerator as
// an index into this table.
constexpr FunctionName functionNames[] = {{Function::DcVoltage, "VOLTage[:DC]", "\"VOLT\""},
                                          {Function::DcCurrent, "CURRent[:DC]", "\"CURR\""}};

// FUNCtion's parameter: "VOLT:DC", "CURRent" and the like, in quotes.
Function functionParameter(const std::vector<std::string> &parameters)
{
    expectParameters(parameters, 1, 1);
    const std::string name = stringParameter(parameters[0]);
    // The tokens are views into name, which therefore has to stay alive until the search is over.
    const std::vector<std::string_view> tokens = splitOutsideQuotes(name, ':');
    for (const FunctionName &each : functionNames)
        if (headerMatches(patternNodes(each.pattern), tokens))
            return each.function;
    throw ScpiError{illegalParameterValue};
}

Limits rangeLimits(Function function)
{
    const std::vector<double> &ranges = measuringRanges(function);
    // Relies on measuringRanges being in ascending order: 0.1 to 1000 V, or 0.01 to 3 A.
    return {ranges.front(), ranges.back(), ranges.back()};
}

Limits nplcLimits()
{
    const std::vector<IntegrationTime> &times = integrationTimes();
    // The third figure comes from fresh settings, so it follows whatever *RST restores: 10 cycles.
    // Entry 0 can stand for both functions only while both start from the same value.
    return {times.front().nplc, times.back().nplc, MeterSettings().nplc[0]};
}

} // namespace

// Appends the function choice and the shared switches once, then one set of range and integration
// time commands per function. Those handlers capture function and index by value, because they run
// long after the loop variables are gone.
void ScpiCommands::addSense(List &list)
{
    list.insert(list.end(), {
        {"[SENSe:]FUNCtion[:ON]", false, [](P &s, Params p, ScpiReply &) { s.selectFunction(functionParameter(p)); }},
        {"[SENSe:]FUNCtion[:ON]", true,
         [](P &s, Params p, ScpiReply &r) {
             none(p);
             respond(r, std::string(functionNames[static_cast<int>(s.m_settings.function)].answer));
         }},
    });
    addSwitch(list, "[SENSe:]ZERO:AUTO", &MeterSettings::autoZero, true);
    addSwitch(list, "[SENSe:]VOLTage[:DC]:IMPedance:AUTO", &MeterSettings::highImpedance);
    for (const FunctionName &name : functionNames) {
        const Function function = name.function;
        const int index = static_cast<int>(function);
        const std::string sense = "[SENSe:]" + std::string(name.pattern);
        list.insert(list.end(), {
            {sense + ":RANGe", false,
             [function, index](P &s, Params p, ScpiReply &) {
                 expectParameters(p, 1, 1);
                 // An empty result is stored as it is, and that puts the function back on auto
                 // range.
                 s.m_settings.range[index] = rangeParameter(function, p[0]);
             }},
            {sense + ":RANGe", true,
             [function](P &s, Params p, ScpiReply &r) {
                 // The present range is the answer when limitQuery yields no value.
                 respond(r, numberText(limitQuery(p, rangeLimits(function)).value_or(s.presentRange(function))));
             }},
            // Off stays on the range auto range chose last; ONCE chooses for the input now.
            {sense + ":RANGe:AUTO", false,
             [function, index](P &s, Params p, ScpiReply &) {
                 expectParameters(p, 1, 1);
                 // ONCE and off both store a fixed range, so RANGe:AUTO? answers 0 after either;
                 // only on empties the setting. ONCE looks at the measured channel's output at
                 // this moment, and the range does not follow later changes of it.
                 if (keywordMatches("ONCE", p[0]))
                     s.m_settings.range[index] = s.m_dmm.rangeFor(function, s.measuredChannel());
                 else if (booleanParameter(p[0]))
                     s.m_settings.range[index].reset();
                 else
                     s.m_settings.range[index] = s.presentRange(function);
             }},
            {sense + ":RANGe:AUTO", true,
             [index](P &s, Params p, ScpiReply &r) { none(p); respond(r, s.m_settings.range[index] ? "0" : "1"); }},
            // Integration times are rounded up to one the meter offers.
            {sense + ":NPLCycles", false,
             [index](P &s, Params p, ScpiReply &) {
                 expectParameters(p, 1, 1);
                 // The rounded time is what is stored, so a request for 2 cycles is kept, and
                 // answered by NPLCycles?, as 10.
                 s.m_settings.nplc[index] = integrationTime(numericParameter(p[0], nplcLimits())).nplc;
             }},
            {sense + ":NPLCycles", true,
             [index](P &s, Params p, ScpiReply &r) {
                 respond(r, numberText(limitQuery(p, nplcLimits()).value_or(s.m_settings.nplc[index])));
             }},
        });
        // Both functions' headers lead to the same autoZero field as SENSe:ZERO:AUTO, so switching
        // it for current switches it for voltage too.
        addSwitch(list, sense + ":ZERO:AUTO", &MeterSettings::autoZero, true);
    }
}

} // namespace veldrv::dmm
