// The automatic calibration of one range on a set of channels: as found, a trim search from
// the output's linearity, one transaction on the calibration block, as left, diagnoses.
#pragma once

#include "CardAccess.h"
#include "Meter.h"
#include "RunResult.h"
#include "StopReason.h"

#include <atomic>
#include <string>

namespace autocal {

// Told of the run as it goes; called on the engine's thread.
class Observer {
public:
    virtual ~Observer() = default;
    // What the engine does now, e.g. "Channel 3: searching the full-scale trim", and how far
    // the run is (done of total readings planned).
    virtual void progress(const std::string &text, int done, int total) = 0;
    // A channel's row changed (an error measured, a trim found, a verdict).
    virtual void channelUpdated(const ChannelResult &channel) = 0;
    // Without a scanner: returns once the operator has put the probe on the channel's output;
    // throws (any exception) to stop the run. Not called with a scanner.
    virtual void placeProbe(int channel) = 0;
    // Why cancel was set, for the record: "cancelled by the user", "stopped: the terminal was
    // closed".
    virtual std::string cancelReason() const { return CancelledByUser; }
};

// Runs spec on the card with the meter. Returns when done, failed or cancelled: cancel is
// checked between readings and while the meter is awaited. result.channels has a row for every
// channel of spec, NotRun for those the run did not decide; a run that decided no channel, or
// was cancelled, is NotRun itself. Unless the run ends with every channel passed, the card's
// calibration block is left byte for byte as found (result.asLeft empty, result.failure says
// why); a verification always leaves it so. Before the first write the as-found block is kept
// in the card's history (result.history); after a pass the as-left block beside it.
// Readings on a quiet meter: one as found per trim (two for a verification), then per trim one
// confirmation (more only when it shows another trim nearer the target) and one as left, and
// four more on the first channel for the meter's scatter. With spec.points above 2, each point
// between the ends (at words evenly spaced between the trims' words) is read as the ends are,
// as found after them and as left after them, and judged as they are; it sets no trim. On a noisy meter each point's count,
// and the count averaged at each trim the search tries, is planned before its readings from
// the run's scatter so far (readingsToAverage, up to MaxReadingsPerPoint), and the point is
// judged once on them. An overload reading is read again once before the channel fails on it. Points are judged against spec.limit, which nothing the run
// measures changes, by the decision rule (DecisionRule.h) with the uncertainty of each point
// (RunJudgement.h); a meter whose accuracy alone leaves no room below the limit stops the run
// before the card is read.
// The meter is looked up among spec.standards by the serial of its *IDN? answer; one past its
// due date stops the run before the card is read or its history touched, unless
// spec.allowOverdue.
// Whatever the verdict, every channel the run drove (switched to its range or wrote a word to)
// is left at its safe output once the block is final: 0 V, or 4 mA on 4-20mA, in the range its
// register then holds.
RunResult runCalibration(CardAccess &card, meter::Meter &meter, const RunSpec &spec, Observer &observer,
                         const std::atomic<bool> &cancel);

} // namespace autocal
