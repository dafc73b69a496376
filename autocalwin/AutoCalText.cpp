/*
 * Turns the results of a calibration run into the words and numbers the window shows. The
 * functions keep no state: what they return follows from their arguments alone. Errors and limits
 * come in as V or mA and pass through one formatter that scales them by 1000, so the results table
 * and the status line round alike. The texts for a whole run choose their wording by testing
 * conditions in a fixed order, where an earlier case hides the later ones.
 */
#include "AutoCalText.h"

#include "Conformity.h"
#include "Ranges.h"
#include "ScalePoints.h"
#include "Traceability.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

QString SwitchWords(int code)
{
    // Each switch is one bit of the code: 5 is 4 + 1 and reads "left up, middle down, right up".
    const auto position = [code](int bit) { return (code & bit) ? QStringLiteral("up") : QStringLiteral("down"); };
    return QStringLiteral("left %1, middle %2, right %3").arg(position(4), position(2), position(1));
}

namespace {

// The size of a value [V or mA] in mV or uA, two decimals, no sign, no unit.
QString MagnitudeText(double value)
{
    // 0.00488 becomes "4.88". The sign is dropped here because ErrorText adds its own and
    // LimitText writes a plus-minus.
    return QString::number(std::abs(value) * 1000, 'f', 2);
}

QString LimitSourceText(autocal::LimitSource source)
{
    switch (source) {
    case autocal::LimitSource::LabFile:
        return QStringLiteral("lab file");
    case autocal::LimitSource::Run:
        return QStringLiteral("this run");
    case autocal::LimitSource::Default:
        // Leaves the switch for the return below it, so a value outside the enumeration also reads
        // "default".
        break;
    }
    return QStringLiteral("default");
}

} // namespace

QString ErrorUnitText(bool current)
{
    return current ? QStringLiteral("\u00B5A") : QStringLiteral("mV");
}

QString ErrorText(const std::optional<double> &error, const std::optional<double> &uncertainty)
{
    if (!error)
        return {};
    // The sign is decided on the rounded text, not on the value: -0.000004 V becomes "0.00" and
    // stays bare, while -0.0012 V becomes "-1.20".
    QString text = MagnitudeText(*error);
    // A value that rounds to zero shows no sign.
    if (text != QStringLiteral("0.00"))
        text.prepend(*error < 0 ? QLatin1Char('-') : QLatin1Char('+'));
    if (uncertainty)
        text += QStringLiteral(" \u00B1 ") + MagnitudeText(*uncertainty);
    return text;
}

namespace {

const autocal::StepResult &stepOf(const autocal::IntermediatePoint &point) { return point.result; }

std::optional<double> errorOf(const autocal::StepResult &step, bool asFound)
{
    // As-found and as-left values must not be mixed: the same flag picks the error here and the
    // matching uncertainty in pointErrorText.
    return asFound ? step.asFoundError : step.asLeftError;
}

QString pointErrorText(const autocal::StepResult &step, bool asFound)
{
    return ErrorText(errorOf(step, asFound), asFound ? step.asFoundUncertainty : step.asLeftUncertainty);
}

} // namespace

QString WorstBetweenText(const autocal::ChannelResult &channel, bool asFound, int range)
{
    const autocal::IntermediatePoint *worst = nullptr;
    for (const autocal::IntermediatePoint &point : channel.intermediate) {
        const std::optional<double> error = errorOf(stepOf(point), asFound);
        // Compared by size, so -0.002 beats +0.001; of two equal sizes the earlier point stays.
        // Points without an error are skipped, and since worst is set to a measured point alone,
        // the inner dereference has a value.
        if (error && (!worst || std::abs(*error) > std::abs(*errorOf(stepOf(*worst), asFound))))
            worst = &point;
    }
    if (!worst)
        return {};
    return pointErrorText(worst->result, asFound) + QStringLiteral(" at ") +
           QString::fromStdString(autocal::nominalText(worst->nominal, range));
}

QString BetweenListText(const autocal::ChannelResult &channel, bool asFound, int range)
{
    QStringList lines;
    for (const autocal::IntermediatePoint &point : channel.intermediate) {
        const QString error = pointErrorText(point.result, asFound);
        // A point without an error keeps its line, so the list shows every planned point that the
        // channel holds.
        lines << QStringLiteral("%1: %2").arg(QString::fromStdString(autocal::nominalText(point.nominal, range)),
                                              error.isEmpty() ? QStringLiteral("not measured") : error);
    }
    return lines.join(QLatin1Char('\n'));
}

QString LimitText(const autocal::TestLimit &limit, bool current)
{
    return QStringLiteral("\u00B1%1 %2 (%3)")
        .arg(MagnitudeText(limit.value), ErrorUnitText(current), LimitSourceText(limit.source));
}

QString VerdictText(autocal::Verdict verdict)
{
    return QString::fromStdString(autocal::verdictLabel(verdict));
}

QString ChannelsText(const std::vector<int> &channels)
{
    QStringList numbers;
    for (int channel : channels)
        numbers << QString::number(channel);
    // An empty list takes the plural and gives "channels " with nothing after it.
    return (channels.size() == 1 ? QStringLiteral("channel ") : QStringLiteral("channels "))
           + numbers.join(QStringLiteral(", "));
}

QString RunVerdictText(const autocal::RunResult &result)
{
    // Every channel can pass and the run still carry a failure. Such a run must not read as a
    // plain pass: it is "NOT ADJUSTED" when the card went back as found, "FAIL" otherwise.
    if (result.verdict == autocal::Verdict::Pass && !result.failure.empty())
        return result.returnedAsFound ? QStringLiteral("NOT ADJUSTED") : QStringLiteral("FAIL");
    return QString::fromStdString(autocal::verdictHeadline(result.verdict));
}

QString RunStatusText(const autocal::RunResult &result)
{
    // The range decides the unit: uA when its ends are currents, mV otherwise.
    const QString limit = LimitText(result.limit, cardmodel::rangeEnds(result.spec.range).current);
    if (!result.failure.empty()) {
        QString failure = QString::fromStdString(result.failure);
        // Nothing was decided in such a run, so the failure stands alone without a test limit.
        if (result.verdict == autocal::Verdict::NotRun)
            return failure;
        // The sentence below adds its own full stop; without this, a failure ending in one would
        // show two.
        if (failure.endsWith(QLatin1Char('.')))
            failure.chop(1);
        return QStringLiteral("%1. Test limit: %2.").arg(failure, limit);
    }
    // A pass that renews no due date says so.
    const std::string why = autocal::notRenewedReason(result);
    const QString notRenewed = why.empty() ? QString()
                                           : QStringLiteral(" The due date is not renewed: this run was %1.")
                                                 .arg(QString::fromStdString(why));
    // Failures have already returned above, so an as-left result here means the new trims passed
    // and were kept.
    if (result.asLeft)
        return QStringLiteral("Every channel is within the test limit of %1; the new trims are stored.").arg(limit) +
               notRenewed;
    if (result.spec.verifyOnly && result.verdict == autocal::Verdict::Pass)
        return QStringLiteral("Every channel is within the test limit of %1 as found; nothing was written to the card.")
                   .arg(limit) +
               notRenewed;
    // What remains has neither a failure nor an as-left result and is not a passed verification.
    return QStringLiteral("Finished; the calibration block is as it was found.");
}

QString ChannelVerdictText(const autocal::ChannelResult &channel, bool final, bool rolledBack, bool verifyOnly)
{
    // The card went back as found: what it is, is what was found.
    if (final && rolledBack && channel.verdict != autocal::Verdict::NotRun)
        return VerdictText(channel.verdict) + QStringLiteral(" as found");
    // At the end an undecided channel shows its NotRun verdict; during a run it goes on to the
    // progress words below.
    if (channel.verdict != autocal::Verdict::NotRun || final)
        return VerdictText(channel.verdict);
    // A calibration counts as measured by its as-left errors, so a channel measured as found alone
    // still reads "Measuring".
    const auto measured = [verifyOnly](const autocal::StepResult &step) {
        return (verifyOnly ? step.asFoundError : step.asLeftError).has_value();
    };
    // all_of is true for an empty list: with no points between the ends, the two end points are
    // enough.
    if (measured(channel.minScale) && measured(channel.fullScale) &&
        std::all_of(channel.intermediate.begin(), channel.intermediate.end(),
                    [&](const autocal::IntermediatePoint &point) { return measured(point.result); }))
        return QStringLiteral("Measured");
    // An as-found error at either end marks the channel as begun; before that its cell stays
    // empty.
    if (channel.minScale.asFoundError || channel.fullScale.asFoundError)
        return QStringLiteral("Measuring");
    return {};
}

bool RunReachedEnd(const autocal::RunResult &result)
{
    // Both tests are needed: a run that stopped early may report fewer channels than asked for, or
    // list one that has no verdict. With 3 asked for and 2 reported, the size test alone gives
    // false.
    return result.channels.size() == result.spec.channels.size()
           && std::none_of(result.channels.begin(), result.channels.end(),
                           [](const auto &channel) { return channel.verdict == autocal::Verdict::NotRun; });
}

QString FinalProgressFormat(bool reachedEnd, bool cancelled)
{
    // Reaching the end comes before the cancel flag, so a cancel that came after the last verdict
    // still reads "Finished".
    if (reachedEnd)
        return QStringLiteral("Finished: %p%");
    return cancelled ? QStringLiteral("Cancelled at %p%") : QStringLiteral("Stopped at %p%");
}
