// What a run's results say about the item against its test limit, in words for the record
// and the certificate: the decision rule applied, the test uncertainty ratio, the condition as
// received and the statement of conformity. Pure rules.
#pragma once

#include "RunResult.h"

#include <optional>
#include <string>
#include <vector>

namespace autocal {

// Whether the run judged its results with their uncertainty (guarded acceptance); records
// from before uncertainties were kept were judged against the limit alone.
bool judgedWithUncertainty(const RunResult &result);

// The decision rule the run's verdicts follow, one sentence.
std::string decisionRuleText(const RunResult &result);

// The test uncertainty ratio of a run, the one its certificate and calib-cli's report state:
// the limit over the largest expanded uncertainty U of any point of the range (as found or as
// left, and the steps' budgets), with that U and its point's target [V or mA]; nothing when
// the run has no uncertainty or the largest U is 0.
struct RangeTur {
    double ratio = 0;
    double uncertainty = 0;
    double target = 0;
};
std::optional<RangeTur> turOfRange(const RunResult &result);

// The coverage factors of the run's expanded uncertainties, e.g. "k = 2" or "k = 2.00 to 2.43,
// from Student's t at each point's effective degrees of freedom".
std::string coverageText(const RunResult &result);
// Below this ratio the certificate warns that the uncertainty takes a large share of the limit.
inline constexpr double MinimumTur = 4;

// Where the limit came from: "default: one trim step of the range", "the lab's limits file
// PATH", "set for this run".
std::string limitSourceText(const TestLimit &limit);

// A step's verdict as found or as left: the run's own, else (older records) the error against
// the limit alone; NotRun when the step was not measured.
Verdict stepVerdict(const std::optional<Verdict> &verdict, const std::optional<double> &error, double limit);

// A channel's verdict as found over all its points (the ends and those between them), each by
// stepVerdict; NotRun when none was measured.
Verdict foundVerdict(const ChannelResult &channel, double limit);

// "pass", "fail", "indeterminate", "not run": a verdict as tables and the records store write it.
std::string verdictWord(Verdict verdict);
// "Pass", "Fail", "Indeterminate", "Not run": the same at the start of a cell.
std::string verdictLabel(Verdict verdict);
// The verdict as a run's headline: "PASS", "FAIL", "INDETERMINATE", "NOT RUN".
std::string verdictHeadline(Verdict verdict);

// "0-7, 9, 12-13"
std::string channelListText(const std::vector<int> &channels);

// The item's condition as received: "within limits on every channel measured", or "out of
// limits on channels 3, 5; indeterminate on channel 7"; "not measured" when nothing was.
std::string asFoundCondition(const RunResult &result);

// The statement of conformity for the run's channels as left (as found for a verification):
// which channels conform to the limit, which do not and which are indeterminate; a run judged
// at more points than the ends names them.
std::string conformityStatement(const RunResult &result);

// The heading of the as-left results: "As left", or "Tried, not kept" when the new trims were
// undone and the card returned as found.
std::string asLeftHeading(const RunResult &result);

} // namespace autocal
