/*
 * Puts a run's results into the sentences and figures that describe it. A verdict stored in the
 * run is taken as it stands; where a step has none, stepVerdict derives one from the error and the
 * limit, and worse combines the points of a channel. asFoundCondition and conformityStatement both
 * sort channels into Grouped, the first by as-found verdicts, the second by each channel's own
 * verdict, and then write one phrase for each group they report. Nothing is kept between calls, so
 * their order does not matter.
 */
#include "Conformity.h"

#include "DecisionRule.h"
#include "Ranges.h"
#include "ScalePoints.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace autocal {
namespace {

std::string channelsText(const std::vector<int> &channels)
{
    return (channels.size() == 1 ? "channel " : "channels ") + channelListText(channels);
}

// The channels of the run grouped by a verdict each.
struct Grouped {
    std::vector<int> pass, fail, indeterminate, notRun;
    void add(int channel, Verdict verdict)
    {
        switch (verdict) {
        case Verdict::Pass: pass.push_back(channel); break;
        case Verdict::Fail: fail.push_back(channel); break;
        case Verdict::Indeterminate: indeterminate.push_back(channel); break;
        case Verdict::NotRun: notRun.push_back(channel); break;
        }
    }
};

std::string joined(const std::vector<std::string> &parts, const std::string &separator)
{
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

} // namespace

// A single uncertainty at either end of one channel is enough to count the whole run as judged
// with uncertainty; the intermediate points are not consulted.
bool judgedWithUncertainty(const RunResult &result)
{
    return std::any_of(result.channels.begin(), result.channels.end(), [](const ChannelResult &c) {
        return c.minScale.asFoundUncertainty || c.fullScale.asFoundUncertainty || c.minScale.asLeftUncertainty ||
               c.fullScale.asLeftUncertainty;
    });
}

std::string decisionRuleText(const RunResult &result)
{
    if (!judgedWithUncertainty(result))
        return "simple acceptance: a result passes when |error| <= limit (no measurement uncertainty was evaluated)";
    // This wording has to agree with the boundaries in judge. With limit 10 and U 2, an error of 8
    // passes, 9 and 12 are indeterminate, and 12.1 fails.
    return "guarded acceptance with guard band w = U (ILAC-G8): a result passes when |error| <= limit - U, fails "
           "when |error| > limit + U, and is indeterminate in between; an indeterminate channel does not count as "
           "passed";
}

std::string coverageText(const RunResult &result)
{
    // Both ends of the span start at the run's own factor, so it is always included and readings
    // without a factor change nothing.
    double smallest = result.coverageFactor, largest = result.coverageFactor;
    for (const Reading &reading : result.readings) {
        if (reading.coverageFactor) {
            smallest = std::min(smallest, *reading.coverageFactor);
            largest = std::max(largest, *reading.coverageFactor);
        }
    }
    char text[96];
    // Factors less than 0.005 apart are written as one number, since two decimals would hardly
    // tell them apart. Only a common value of about 2 gets the short form without the reference to
    // Student's t.
    if (largest - smallest < 0.005 && std::abs(largest - 2) < 0.005)
        return "k = 2";
    if (largest - smallest < 0.005)
        std::snprintf(text, sizeof text, "k = %.2f", largest);
    else
        std::snprintf(text, sizeof text, "k = %.2f to %.2f", smallest, largest);
    return std::string(text) + ", from Student's t at each point's effective degrees of freedom";
}

std::optional<RangeTur> turOfRange(const RunResult &result)
{
    RangeTur largest;
    // The strict comparison with a start of 0 means that a missing or zero uncertainty is never
    // taken, and that the first of several equal ones keeps its target. The ratio stays 0 here and
    // is worked out once the largest is known.
    const auto consider = [&largest](std::optional<double> uncertainty, double target) {
        if (uncertainty && *uncertainty > largest.uncertainty)
            largest = {0, *uncertainty, target};
    };
    for (const UncertaintyBudget &budget : result.budgets)
        consider(budget.expanded, budget.target);
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(result.spec.range);
    for (const ChannelResult &c : result.channels) {
        for (const StepResult *step : {&c.minScale, &c.fullScale}) {
            // The address tells which end the step belongs to, as the step is paired here with the
            // nominal end of the range.
            const double target = step == &c.minScale ? ends.minimum : ends.maximum;
            consider(step->asFoundUncertainty, target);
            consider(step->asLeftUncertainty, target);
        }
        for (const IntermediatePoint &point : c.intermediate) {
            consider(point.result.asFoundUncertainty, point.nominal);
            consider(point.result.asLeftUncertainty, point.nominal);
        }
    }
    if (!(largest.uncertainty > 0))
        return std::nullopt;
    // The one limit of the run is divided by the largest U, which gives the least favourable
    // ratio: limit 10 with U values 2 and 4 gives 2.5, not 5.
    largest.ratio = testUncertaintyRatio(result.limit.value, largest.uncertainty);
    return largest;
}

std::string limitSourceText(const TestLimit &limit)
{
    switch (limit.source) {
    case LimitSource::Default: return "default: one trim step of the range";
    case LimitSource::LabFile: return "the lab's limits file " + limit.origin;
    case LimitSource::Run: return "set for this run";
    }
    return {};
}

Verdict stepVerdict(const std::optional<Verdict> &verdict, const std::optional<double> &error, double limit)
{
    // A stored verdict wins even where the bare limit would say otherwise, because it may have
    // been reached with a guard band. Without one, an error exactly at the limit passes.
    if (verdict)
        return *verdict;
    if (!error)
        return Verdict::NotRun;
    return std::abs(*error) <= limit ? Verdict::Pass : Verdict::Fail;
}

Verdict foundVerdict(const ChannelResult &channel, double limit)
{
    // NotRun ranks lowest in worse, so an unmeasured point never hides a measured one: NotRun with
    // Pass gives Pass, and only a channel without a single measured point stays NotRun.
    Verdict verdict = worse(stepVerdict(channel.minScale.asFoundVerdict, channel.minScale.asFoundError, limit),
                            stepVerdict(channel.fullScale.asFoundVerdict, channel.fullScale.asFoundError, limit));
    for (const IntermediatePoint &point : channel.intermediate)
        verdict = worse(verdict, stepVerdict(point.result.asFoundVerdict, point.result.asFoundError, limit));
    return verdict;
}

// The label and the headline are both made from these words, so a change here shows up in all
// three forms.
std::string verdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass: return "pass";
    case Verdict::Fail: return "fail";
    case Verdict::Indeterminate: return "indeterminate";
    case Verdict::NotRun: break;
    }
    return "not run";
}

std::string verdictLabel(Verdict verdict)
{
    std::string label = verdictWord(verdict);
    // The cast matters because toupper is undefined for negative char values; the word is never
    // empty, so its first character exists.
    label[0] = char(std::toupper(static_cast<unsigned char>(label[0])));
    return label;
}

std::string verdictHeadline(Verdict verdict)
{
    std::string headline = verdictWord(verdict);
    std::transform(headline.begin(), headline.end(), headline.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return headline;
}

std::string channelListText(const std::vector<int> &channels)
{
    std::vector<std::string> parts;
    for (size_t i = 0; i < channels.size();) {
        size_t j = i;
        // Only a step of exactly one extends a run, so the channels must come in ascending order
        // to be gathered: 0, 1, 2, 5 becomes "0-2, 5", while 2, 1, 0 stays three separate entries.
        while (j + 1 < channels.size() && channels[j + 1] == channels[j] + 1)
            ++j;
        parts.push_back(j == i ? std::to_string(channels[i])
                               : std::to_string(channels[i]) + "-" + std::to_string(channels[j]));
        i = j + 1;
    }
    return joined(parts, ", ");
}

std::string asFoundCondition(const RunResult &result)
{
    Grouped found;
    for (const ChannelResult &c : result.channels)
        found.add(c.channel, foundVerdict(c, result.limit.value));
    // Channels that were not run are left out of the answer, which is why the good result speaks
    // only of channels measured.
    if (found.fail.empty() && found.indeterminate.empty())
        return found.pass.empty() ? "not measured" : "within limits on every channel measured";
    std::vector<std::string> parts;
    if (!found.fail.empty())
        parts.push_back("out of limits on " + channelsText(found.fail));
    if (!found.indeterminate.empty())
        parts.push_back("indeterminate on " + channelsText(found.indeterminate));
    return joined(parts, "; ");
}

std::string asLeftHeading(const RunResult &result)
{
    return result.returnedAsFound ? "Tried, not kept" : "As left";
}

std::string conformityStatement(const RunResult &result)
{
    Grouped decided;
    for (const ChannelResult &c : result.channels)
        decided.add(c.channel, c.verdict);
    // A run that only verified, or whose block was put back, leaves the card with its earlier
    // trims, so its passes are stated as found.
    const std::string when = result.spec.verifyOnly || result.returnedAsFound ? "as found" : "as left";
    std::vector<std::string> parts;
    const auto one = [](const std::vector<int> &channels, const char *single, const char *several) {
        return channelsText(channels) + " " + (channels.size() == 1 ? single : several);
    };
    if (!decided.pass.empty())
        parts.push_back(one(decided.pass, "conforms", "conform") + " to the test limit " + when);
    if (!decided.fail.empty())
        parts.push_back(one(decided.fail, "does", "do") + " not conform to the test limit");
    if (!decided.indeterminate.empty())
        parts.push_back(one(decided.indeterminate, "is", "are") +
                        " indeterminate: conformity can be neither stated nor denied at this uncertainty");
    if (!decided.notRun.empty())
        parts.push_back(one(decided.notRun, "was", "were") + " not decided (the run stopped)");
    const std::string returned =
        result.returnedAsFound ? " Not adjusted: the calibration block was returned as found." : "";
    // Each verdict falls into one of the four groups, so this is reached only when the run has no
    // channels.
    if (parts.empty())
        return "No channel was decided." + returned;
    std::string text = joined(parts, "; ") + ".";
    // The capital is set after joining, because which phrase comes first depends on the groups
    // present: "Channels 0-2 conform to the test limit as left; channel 3 does not conform to the
    // test limit."
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    const std::string tested =
        result.spec.points > 2 ? " Tested " + pointsTestedText(result.spec.range, result.spec.points) + "." : "";
    return text + tested + returned;
}

} // namespace autocal
