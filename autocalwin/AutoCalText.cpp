#include "AutoCalText.h"

#include <algorithm>
#include <cmath>

QString SwitchWords(int code)
{
    const auto position = [code](int bit) { return (code & bit) ? QStringLiteral("up") : QStringLiteral("down"); };
    return QStringLiteral("left %1, middle %2, right %3").arg(position(4), position(2), position(1));
}

namespace {

// The size of a value [V or mA] in mV or uA, two decimals, no sign.
QString MagnitudeText(double value, bool current)
{
    return QStringLiteral("%1 %2")
        .arg(QString::number(std::abs(value) * 1000, 'f', 2))
        .arg(current ? QStringLiteral("\u00B5A") : QStringLiteral("mV"));
}

} // namespace

QString ErrorText(const std::optional<double> &error, bool current)
{
    if (!error)
        return {};
    const QString magnitude = MagnitudeText(*error, current);
    // A value that rounds to zero shows no sign.
    if (magnitude.startsWith(QStringLiteral("0.00 ")))
        return magnitude;
    return (*error < 0 ? QStringLiteral("-") : QStringLiteral("+")) + magnitude;
}

QString ToleranceText(double tolerance, bool current)
{
    return QStringLiteral("\u00B1") + MagnitudeText(tolerance, current);
}

QString VerdictText(autocal::Verdict verdict)
{
    switch (verdict) {
    case autocal::Verdict::Pass:
        return QStringLiteral("Pass");
    case autocal::Verdict::Fail:
        return QStringLiteral("Fail");
    case autocal::Verdict::Indeterminate:
        return QStringLiteral("Indeterminate");
    case autocal::Verdict::NotRun:
        break;
    }
    return QStringLiteral("Not run");
}

QString RunVerdictText(const autocal::RunResult &result)
{
    if (result.verdict == autocal::Verdict::Pass && result.failure.empty())
        return QStringLiteral("PASS");
    return result.verdict == autocal::Verdict::NotRun ? QStringLiteral("NOT RUN") : QStringLiteral("FAIL");
}

QString ChannelVerdictText(const autocal::ChannelResult &channel, bool final, bool rolledBack)
{
    if (channel.verdict == autocal::Verdict::Pass && final && rolledBack)
        return QStringLiteral("Rolled back");
    if (channel.verdict != autocal::Verdict::NotRun || final)
        return VerdictText(channel.verdict);
    if (channel.minScale.asLeftError && channel.fullScale.asLeftError)
        return QStringLiteral("Measured");
    if (channel.minScale.asFoundError || channel.fullScale.asFoundError)
        return QStringLiteral("Measuring");
    return {};
}

bool RunReachedEnd(const autocal::RunResult &result)
{
    return result.channels.size() == result.spec.channels.size()
           && std::none_of(result.channels.begin(), result.channels.end(),
                           [](const auto &channel) { return channel.verdict == autocal::Verdict::NotRun; });
}

QString FinalProgressFormat(bool reachedEnd, bool cancelled)
{
    if (reachedEnd)
        return QStringLiteral("Finished: %p%");
    return cancelled ? QStringLiteral("Cancelled at %p%") : QStringLiteral("Stopped at %p%");
}
