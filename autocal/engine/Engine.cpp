#include "Engine.h"

#include "Conformity.h"
#include "DecisionRule.h"
#include "History.h"
#include "Ranges.h"
#include "RunJudgement.h"
#include "ScalePoints.h"
#include "TrimSearch.h"
#include "UtcText.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <numeric>
#include <set>

namespace autocal {
namespace {

// Thrown between readings when the run is cancelled.
struct Cancelled {};

// A channel that cannot be calibrated; the run goes on with the next channel.
struct ChannelFailed {
    std::string diagnosis;
};

// Readings a channel takes on a quiet meter when nothing needs refining: two as found, and for
// the calibration one confirmation and one as left per trim.
constexpr int ReadingsPerChannel = 6;
constexpr int VerifyReadingsPerChannel = 4;
// Degrees of freedom of the pooled scatter before counts are planned from it: fewer tell too
// little of a meter's noise. The first channel reads each end as found three times for them.
constexpr int MinScatterFreedom = 4;
constexpr int ScatterReadingsPerEnd = MinScatterFreedom / 2 + 1;
constexpr int FirstChannelScatterReadings = 2 * (ScatterReadingsPerEnd - 1);
// A verification reads each point at least twice, so that every channel adds to the scatter.
constexpr int VerifyReadingsPerPoint = 2;
// Readings a point between the ends takes on a quiet meter: one as found and one as left, or
// a verification's two.
constexpr int ReadingsPerIntermediatePoint = 2;
// Output words between two trims.
constexpr int TrimStepWords = 16;
// Refinements of one trim before the channel is given up.
constexpr int MaxRefinements = 3;
// Meters send +/-9.9E37 for an input beyond their range.
constexpr double OverloadReading = 9e37;

std::string utcNow()
{
    return cardmodel::utcText(std::time(nullptr), "%Y-%m-%dT%H:%M:%SZ");
}

TCalMode trimMode(Step step)
{
    return step == Step::MinScale ? cmMinScale : cmFullScale;
}

// Where a point is read: an end (index 0) or a point between them, its word and target.
struct PointAt {
    Step step = Step::MinScale;
    int index = 0;
    int word = 0;
    double target = 0; // [V or mA]
    std::string name;  // "at minimum scale", "at 0 V", for the operator
};

std::string channelList(const std::vector<int> &channels)
{
    std::string text;
    for (size_t i = 0; i < channels.size(); ++i) {
        if (i > 0)
            text += i + 1 == channels.size() ? " and " : ", ";
        text += std::to_string(channels[i]);
    }
    return text;
}

class Run {
public:
    Run(CardAccess &card, meter::Meter &meter, const RunSpec &spec, Observer &observer,
        const std::atomic<bool> &cancel)
        : m_card(card)
        , m_meter(meter)
        , m_spec(spec)
        , m_observer(observer)
        , m_cancel(cancel)
        , m_ends(cardmodel::rangeEnds(spec.range))
        , m_unitsPerReading(m_ends.current ? 1000.0 : 1.0)
    {
        m_result.spec = spec;
        m_result.limit = spec.limit;
        m_result.meterResource = meter.resource();
        // Every channel of the run has its row from the start: those not reached stay NotRun.
        for (const int channel : spec.channels) {
            ChannelResult row;
            row.channel = channel;
            row.intermediate = intermediatePoints(spec.range, spec.points);
            m_result.channels.push_back(row);
        }
        m_total = static_cast<int>(spec.channels.size()) *
                      ((spec.verifyOnly ? VerifyReadingsPerChannel : ReadingsPerChannel) +
                       ReadingsPerIntermediatePoint * std::max(spec.points - 2, 0)) +
                  FirstChannelScatterReadings;
    }

    RunResult execute()
    {
        m_result.startUtc = utcNow();
        // A meter that does not answer must not hold up a cancel: its waits look at the flag too.
        const struct CancelMeter {
            meter::Meter &meter;
            ~CancelMeter() { meter.setCancel(nullptr); }
        } cancelMeter{m_meter};
        m_meter.setCancel(&m_cancel);
        try {
            prepareMeter();
            m_result.asFound = m_card.readBlock();
            m_result.history = beginEntry({m_spec.deviceId, m_spec.cardBase},
                                          m_spec.verifyOnly ? EntryKind::Verify : EntryKind::Auto, m_result.asFound);
            measureChannels();
        } catch (const Cancelled &) {
        } catch (const std::exception &error) {
            m_result.failure = error.what();
        } catch (...) {
            m_result.failure = "stopped";
        }
        // A cancel also withdraws a question to the operator, which then ends with an error.
        if (m_cancel) {
            m_cancelled = true;
            m_result.failure = m_observer.cancelReason();
        }
        decide();
        finishBlock();
        leaveOutputsSafe();
        settleHistory();
        m_result.endUtc = utcNow();
        return m_result;
    }

private:
    // Nothing is written to the card before the meter has shown that it works as asked.
    void prepareMeter()
    {
        checkCancel();
        m_result.meterIdentity = m_meter.identity();
        // A reference past its due date measures nothing the lab could stand behind.
        m_result.meterStanding = meterStanding(m_result.meterIdentity, m_spec.standards, localToday());
        if (m_result.meterStanding->overdue && !m_spec.allowOverdue)
            throw std::runtime_error(overdueRefusal(*m_result.meterStanding, m_spec.allowOverdueBy));
        if (!(m_spec.limit.value > 0))
            throw std::runtime_error("no test limit was given for the run");
        m_meter.reset();
        const meter::Function function = m_ends.current ? meter::Function::DcCurrent : meter::Function::DcVoltage;
        const double range = std::max(std::abs(m_ends.minimum), std::abs(m_ends.maximum)) / m_unitsPerReading;
        m_meter.configure(function, range, m_spec.nplc);
        // The accuracy holds on the range the meter measures on, which it may have rounded up.
        m_figures = meterFigures(m_result.meterStanding->standard, m_spec.range, m_spec.nplc, reportedRange(function));
        // A meter whose accuracy alone leaves no room below the limit can pass nothing.
        for (const double target : {m_ends.minimum, m_ends.maximum}) {
            if (const std::string why = notAccurateEnough(m_spec.range, target, *m_figures, m_spec.limit.value);
                !why.empty())
                throw std::runtime_error(why);
        }
    }

    ReportedRange reportedRange(meter::Function function)
    {
        const std::optional<meter::ReportedConfiguration> reported = m_meter.configuration();
        if (!reported)
            return {};
        if (reported->configuration && reported->configuration->function == function)
            return {reported->configuration->range, {}};
        return {std::nullopt, "on the range asked: the meter's answer to CONF? (" + reported->answer.substr(0, 60) +
                                  ") names no range of the function asked"};
    }

    void measureChannels()
    {
        // Switching a channel's range moves its output as much as a word does.
        for (const int channel : m_spec.channels) {
            m_driven.insert(channel);
            m_card.writeRange(channel, m_spec.range);
        }
        for (ChannelResult &row : m_result.channels) {
            try {
                measureChannel(row);
            } catch (const ChannelFailed &failed) {
                row.diagnosis = failed.diagnosis;
                row.verdict = Verdict::Fail;
                m_observer.channelUpdated(row);
            }
        }
    }

    void measureChannel(ChannelResult &row)
    {
        const int channel = row.channel;
        const std::optional<LastReading> previous = m_lastReading;
        if (m_spec.scanner)
            m_meter.closeChannel(101 + channel);
        else
            m_observer.placeProbe(channel);

        announce("Channel " + std::to_string(channel) + ": as found");
        const int minWord = m_card.readTrim(cmMinScale, m_spec.range, channel);
        const int fullWord = m_card.readTrim(cmFullScale, m_spec.range, channel);
        std::optional<int> planned;
        if (runScatter(m_result.readings).degreesOfFreedom < MinScatterFreedom) {
            readMean(channel, end(Step::MinScale, minWord), Phase::AsFound, ScatterReadingsPerEnd);
            readMean(channel, end(Step::FullScale, fullWord), Phase::AsFound, ScatterReadingsPerEnd);
            planned = plannedReadings(m_spec.limit.value);
        }
        const Point minFound = readPoint(channel, end(Step::MinScale, minWord), Phase::AsFound, planned, row.minScale);
        const Point fullFound = readPoint(channel, end(Step::FullScale, fullWord), Phase::AsFound, planned, row.fullScale);
        m_observer.channelUpdated(row);

        if (previous) {
            if (auto diagnosis = diagnoseSameAsPrevious(channel, m_spec.range, minFound.value, fullFound.value,
                                                        *previous, m_spec.scanner))
                throw ChannelFailed{*diagnosis};
        }
        const Line line = lineThrough(minFound, fullFound);
        if (auto diagnosis = diagnoseLine(channel, m_spec.range, line))
            throw ChannelFailed{*diagnosis};
        m_lines[channel] = line;
        // Between the ends as found too: a card returned as found is judged at every point.
        readIntermediate(row, Phase::AsFound, minWord, fullWord, planned);
        if (m_spec.verifyOnly)
            return;

        // Whether single readings can choose a trim is known before the first of them.
        const int searchReadings = plannedReadings(TrimStepWords * std::abs(line.slope));
        const Point minConfirmed = search(channel, Step::MinScale, line, fullFound, searchReadings);
        row.minScale.trim = static_cast<int>(minConfirmed.word);
        m_observer.channelUpdated(row);
        const Point fullConfirmed = search(channel, Step::FullScale, line, minFound, searchReadings);
        row.fullScale.trim = static_cast<int>(fullConfirmed.word);
        m_observer.channelUpdated(row);

        storeTrim(channel, Step::MinScale, *row.minScale.trim);
        storeTrim(channel, Step::FullScale, *row.fullScale.trim);

        announce("Channel " + std::to_string(channel) + ": as left");
        const int minLeft = m_card.readTrim(cmMinScale, m_spec.range, channel);
        readPoint(channel, end(Step::MinScale, minLeft), Phase::AsLeft, std::nullopt, row.minScale);
        const int fullLeft = m_card.readTrim(cmFullScale, m_spec.range, channel);
        readPoint(channel, end(Step::FullScale, fullLeft), Phase::AsLeft, std::nullopt, row.fullScale);
        m_observer.channelUpdated(row);
        readIntermediate(row, Phase::AsLeft, minLeft, fullLeft, std::nullopt);
    }

    // Reads the points between the ends in order, at words evenly spaced between the trims'
    // words, each judged against the straight line the trims set.
    void readIntermediate(ChannelResult &row, Phase phase, int minWord, int fullWord, std::optional<int> planned)
    {
        for (IntermediatePoint &point : row.intermediate) {
            const int word = pointWord(minWord, fullWord, point.index, m_spec.points);
            const PointAt at{Step::Intermediate, point.index, word, lineTarget(m_spec.range, minWord, fullWord, word),
                             "at " + nominalText(point.nominal, m_spec.range)};
            readPoint(row.channel, at, phase, planned, point.result);
            m_observer.channelUpdated(row);
        }
    }

    // An end of the range read at word.
    PointAt end(Step step, int word) const
    {
        return {step, 0, word, targetOf(step), step == Step::MinScale ? "at minimum scale" : "at full scale"};
    }

    // The readings to average for a mean that is to reach MeanScatterShare of scale, from the
    // run's scatter of one reading so far.
    int plannedReadings(double scale) const
    {
        return readingsToAverage(runScatter(m_result.readings), scale);
    }

    // Reads a point of the channel at word until it holds its planned count of readings, and
    // fills the step's as-found or as-left error with their mean. The count is decided before
    // its readings (planned, or from the run's scatter now), never from what they show: reading
    // on until a point is decided would pass points on a lucky reading.
    Point readPoint(int channel, const PointAt &at, Phase phase, std::optional<int> planned, StepResult &result)
    {
        const int least = m_spec.verifyOnly ? VerifyReadingsPerPoint : 1;
        const int taken = static_cast<int>(pointValues(m_result.readings, channel, at.step, phase, at.index).size());
        const int count = std::max({planned.value_or(plannedReadings(m_spec.limit.value)), least, taken});
        if (count > std::max(taken, least))
            announce("Channel " + std::to_string(channel) + ": averaging " + std::to_string(count) + " readings " +
                     at.name + " (the meter is noisy)");
        m_total += count - std::max(taken, least);
        readMean(channel, at, phase, count - taken);
        const std::vector<double> values = pointValues(m_result.readings, channel, at.step, phase, at.index);
        const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
        (phase == Phase::AsFound ? result.asFoundError : result.asLeftError) = mean - at.target;
        return {static_cast<double>(at.word), mean};
    }

    // The mean of count readings at the point.
    double readMean(int channel, const PointAt &at, Phase phase, int count)
    {
        double sum = 0;
        for (int i = 0; i < count; ++i)
            sum += read(channel, at, phase);
        return sum / std::max(count, 1);
    }

    // The trim whose output is nearest the step's target, with its reading. The line from the
    // two as-found readings gives the first guess; the line through its reading, next to the
    // target, and the far end says whether another trim is nearer. A card's target lies
    // anywhere between two trims, so a guess off by a little more than half a step is moved;
    // when two trims read straddle the target, the one read nearer it stays.
    // With a noisy meter each reading of the search is the mean of readings readings.
    Point search(int channel, Step step, const Line &line, const Point &farEnd, int readings)
    {
        announce("Channel " + std::to_string(channel) + ": searching the " +
                 (step == Step::MinScale ? "minimum" : "full") + "-scale trim");
        const TCalMode mode = trimMode(step);
        const double target = targetOf(step);
        const int first = trimFor(channel, mode, line, target);
        m_total += readings - 1;
        Point last{static_cast<double>(first), readMean(channel, end(step, first), Phase::Search, readings)};
        Point best = last;
        std::vector<int> tried{first};
        for (int refinement = 0;; ++refinement) {
            const int better = trimFor(channel, mode, lineThrough(farEnd, last), target);
            if (std::find(tried.begin(), tried.end(), better) != tried.end())
                return best;
            if (refinement == MaxRefinements)
                throw ChannelFailed{notConverging(channel, m_spec.range, mode, best.value - target)};
            m_total += readings;
            last = {static_cast<double>(better), readMean(channel, end(step, better), Phase::Search, readings)};
            tried.push_back(better);
            if (std::abs(last.value - target) < std::abs(best.value - target))
                best = last;
        }
    }

    int trimFor(int channel, TCalMode mode, const Line &line, double target) const
    {
        const double word = line.wordFor(target);
        const int trim = nearestTrim(word);
        if (!inTrimRange(mode, trim))
            throw ChannelFailed{outsideTrimRange(channel, m_spec.range, mode, word)};
        return trim;
    }

    // Writes the trim as the calibration window does and checks that the card holds it.
    void storeTrim(int channel, Step step, int trim)
    {
        const TCalMode mode = trimMode(step);
        m_card.writeTrim(mode, m_spec.range, channel, trim);
        const int stored = m_card.readTrim(mode, m_spec.range, channel);
        if (stored != trim) {
            throw std::runtime_error("channel " + std::to_string(channel) + ": the card holds trim " +
                                     std::to_string(stored) + " after " + std::to_string(trim) +
                                     " was written; its calibration block does not take writes");
        }
    }

    double read(int channel, const PointAt &at, Phase phase)
    {
        checkCancel();
        const int word = at.word;
        const double target = at.target;
        m_card.writeOutput(channel, word);
        meter::ReadingRequest request;
        request.probe = "channel " + std::to_string(channel);
        if (m_spec.scanner)
            request.probe += " (scanner channel " + std::to_string(101 + channel) + ")";
        request.expected = target / m_unitsPerReading;
        request.function = m_ends.current ? meter::Function::DcCurrent : meter::Function::DcVoltage;
        const auto timeout = std::chrono::milliseconds(3000 + static_cast<int>(std::ceil(m_spec.nplc * 20 * 4)));
        double reading = m_meter.read(request, timeout);
        // Meters may overload on their first reading after a change (a range just set, an input
        // still settling): only a second overload is believed.
        if (std::abs(reading) >= OverloadReading)
            reading = m_meter.read(request, timeout);
        if (std::abs(reading) >= OverloadReading)
            throw ChannelFailed{overloaded(channel, m_spec.range, word, target, m_figures->meterRange)};
        const double value = reading * m_unitsPerReading;
        m_result.readings.push_back({.channel = channel,
                                     .step = at.step,
                                     .phase = phase,
                                     .word = word,
                                     .target = target,
                                     .value = value,
                                     .point = at.index});
        m_lastReading = LastReading{channel, value};
        ++m_done;
        m_observer.progress(m_status, std::min(m_done, m_total), m_total);
        return value;
    }

    void announce(const std::string &status)
    {
        m_status = status;
        m_observer.progress(m_status, std::min(m_done, m_total), m_total);
    }

    void checkCancel() const
    {
        if (m_cancel)
            throw Cancelled{};
    }

    double targetOf(Step step) const { return step == Step::MinScale ? m_ends.minimum : m_ends.maximum; }

    // Each point's uncertainty and verdict by the decision rule, then each channel's and the run's.
    void decide()
    {
        if (m_figures)
            judgeChannels(m_result, *m_figures);
        m_brokeOff = !m_result.failure.empty();
        std::vector<int> failed, undecided;
        for (ChannelResult &row : m_result.channels) {
            // A channel found out of the limit needs calibrating, nothing more to say; one that is
            // still out after its calibration is a fault.
            if (row.verdict == Verdict::Fail && row.diagnosis.empty() && !m_spec.verifyOnly) {
                row.diagnosis = "Channel " + std::to_string(row.channel) +
                                ": the as-left error is beyond the limit of +/-" +
                                smallValueText(m_result.limit.value, m_spec.range) +
                                " and its uncertainty although the trims were found; check the meter's leads and"
                                " the load on the channel.";
            }
            if (row.verdict == Verdict::Fail)
                failed.push_back(row.channel);
            if (row.verdict == Verdict::Indeterminate)
                undecided.push_back(row.channel);
            m_observer.channelUpdated(row);
        }
        m_result.verdict = runVerdictNow();
        if (m_result.failure.empty() && (!failed.empty() || !undecided.empty())) {
            if (!failed.empty()) {
                m_result.failure = (failed.size() == 1 ? "channel " : "channels ") + channelList(failed) +
                                   (m_spec.verifyOnly ? " outside the limit" : " failed");
            }
            if (!undecided.empty()) {
                m_result.failure += (m_result.failure.empty() ? "" : "; ") +
                                    std::string(undecided.size() == 1 ? "channel " : "channels ") +
                                    channelList(undecided) +
                                    (m_spec.verifyOnly ? " indeterminate" : " indeterminate as left") +
                                    " (the error lies within the uncertainty of the limit)";
            }
        }
    }

    // One transaction: the new trims stay only when the calibration passed; otherwise, and after
    // a verification, the block goes back byte for byte as found.
    void finishBlock()
    {
        if (!m_result.history)
            return; // nothing was written
        try {
            if (!m_spec.verifyOnly && m_result.verdict == Verdict::Pass) {
                const CalImage asLeft = m_card.readBlock();
                keepAsLeft(*m_result.history, asLeft);
                m_result.asLeft = asLeft;
                return;
            }
        } catch (const std::exception &error) {
            m_result.failure = error.what();
            m_result.verdict = Verdict::Fail;
        }
        restoreBlock();
    }

    // A cancelled run decided nothing the record may call a result; one that broke off with an
    // error did not decide every channel.
    Verdict runVerdictNow() const
    {
        const bool decided = std::any_of(m_result.channels.begin(), m_result.channels.end(),
                                         [](const ChannelResult &row) { return row.verdict != Verdict::NotRun; });
        if (!decided || m_cancelled)
            return Verdict::NotRun;
        return m_brokeOff ? Verdict::Fail : runVerdict(m_result.channels);
    }

    // The new trims are undone: what the record and certificate state is the card as returned.
    void returnAsFound()
    {
        if (!m_result.failure.empty())
            m_result.failure += "; the calibration block was put back as found";
        m_result.returnedAsFound = true;
        judgeAsReturned(m_result);
        m_result.verdict = runVerdictNow();
        // What the failure said was of the new trims; the card is now what was found.
        if (!m_cancelled && !m_brokeOff)
            m_result.failure += " (as found: " + asFoundCondition(m_result) + ")";
        for (const ChannelResult &row : m_result.channels)
            m_observer.channelUpdated(row);
    }

    // The block is final: the event no longer looks like a run still writing the card.
    void settleHistory()
    {
        if (!m_result.history)
            return;
        try {
            settleEntry(*m_result.history);
        } catch (const std::exception &error) {
            m_result.failure += (m_result.failure.empty() ? "" : "; ") + std::string(error.what());
            m_result.verdict = Verdict::Fail;
        }
    }

    void restoreBlock()
    {
        const std::string kept = m_result.history->folder.string();
        try {
            m_card.writeBlock(m_result.asFound);
            if (m_card.readBlock() == m_result.asFound) {
                // A verification stores nothing; saying so after each one would only alarm.
                if (!m_spec.verifyOnly)
                    returnAsFound();
                return;
            }
            m_result.failure += (m_result.failure.empty() ? "" : "; ") +
                                std::string("the calibration block could not be put back as found (it reads back "
                                            "differently); the block as found is kept in ") + kept;
        } catch (const std::exception &error) {
            m_result.failure += (m_result.failure.empty() ? "" : "; ") +
                                std::string("the calibration block could not be put back as found (") +
                                error.what() + "); the block as found is kept in " + kept;
        }
        m_result.verdict = Verdict::Fail;
    }

    // A wired output must not keep driving the last word read, up to full scale: each channel
    // the run drove goes to 0 V (4 mA on 4-20mA) in the range it is left in. The line the
    // readings gave is the truth where there is one; otherwise the trims the card now holds.
    void leaveOutputsSafe()
    {
        std::vector<int> unsafe;
        for (const int channel : m_driven) {
            try {
                m_card.writeOutput(channel, safeWord(channel));
            } catch (const std::exception &) {
                unsafe.push_back(channel);
            }
        }
        if (unsafe.empty())
            return;
        m_result.failure += (m_result.failure.empty() ? "" : "; ") + std::string("the output of ") +
                            (unsafe.size() == 1 ? "channel " : "channels ") + channelList(unsafe) +
                            " could not be set to its safe value (0 V, or 4 mA on 4-20mA)";
        m_result.verdict = m_result.verdict == Verdict::Pass ? Verdict::Fail : m_result.verdict;
    }

    int safeWord(int channel)
    {
        const int range = m_card.readRange(channel);
        if (range < 0 || range >= cardmodel::rangeCount)
            return 0; // no range: the channel drives nothing
        const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
        const double safe = ends.current ? ends.minimum : std::clamp(0.0, ends.minimum, ends.maximum);
        const auto line = m_lines.find(channel);
        double word = 0;
        if (range == m_spec.range && line != m_lines.end()) {
            word = line->second.wordFor(safe);
        } else {
            const double minWord = m_card.readTrim(cmMinScale, range, channel);
            const double fullWord = m_card.readTrim(cmFullScale, range, channel);
            word = minWord + (safe - ends.minimum) / (ends.maximum - ends.minimum) * (fullWord - minWord);
        }
        return static_cast<int>(std::lround(std::clamp(word, 0.0, 65535.0)));
    }

    CardAccess &m_card;
    meter::Meter &m_meter;
    const RunSpec &m_spec;
    Observer &m_observer;
    const std::atomic<bool> &m_cancel;
    const cardmodel::RangeEnds &m_ends;
    const double m_unitsPerReading; // meter units (V or A) to the range's (V or mA)

    RunResult m_result;
    std::string m_status;
    int m_done = 0;
    int m_total = 0;
    std::optional<LastReading> m_lastReading;         // the newest reading, once there is one
    std::optional<MeterFigures> m_figures;            // the meter's accuracy and resolution, once known
    std::set<int> m_driven;                           // channels whose range or output word the run wrote
    std::map<int, Line> m_lines;                      // output against word, from the as-found readings
    bool m_cancelled = false;
    bool m_brokeOff = false; // an error ended the measuring before every channel was decided
};

} // namespace

RunResult runCalibration(CardAccess &card, meter::Meter &meter, const RunSpec &spec, Observer &observer,
                         const std::atomic<bool> &cancel)
{
    return Run(card, meter, spec, observer, cancel).execute();
}

} // namespace autocal
