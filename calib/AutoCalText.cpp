/*
 * Turns switch codes, errors and verdicts into the words the user reads; the functions keep no
 * state.
 */
#include "AutoCalText.h"

QString SwitchWords(int code)
{
    // Each bit is tested alone: code 5 is 4 + 1, giving "left up, middle down, right up".
    const auto position = [code](int bit) { return (code & bit) ? QStringLiteral("up") : QStringLiteral("down"); };
    return QStringLiteral("left %1, middle %2, right %3").arg(position(4), position(2), position(1));
}

QString ErrorText(const std::optional<double> &error, bool current)
{
    if (!error)
        return {};
    // The sign is decided after rounding: 0.0012 becomes "+1.20 mV", while -0.000004 rounds to
    // "-0.00", counts as zero and shows as "0.00 mV".
    const QString number = QString::number(*error * 1000, 'f', 2);
    // A value that rounds to zero shows no sign.
    const bool zero = number.toDouble() == 0;
    return QStringLiteral("%1%2 %3")
        .arg(zero ? QString() : (*error < 0 ? QStringLiteral("-") : QStringLiteral("+")))
        .arg(zero ? QStringLiteral("0.00") : number.mid(number.startsWith(QLatin1Char('-')) ? 1 : 0))
        .arg(current ? QStringLiteral("\u00B5A") : QStringLiteral("mV"));
}

QString VerdictText(autocal::Verdict verdict)
{
    switch (verdict) {
    case autocal::Verdict::Pass:
        return QStringLiteral("Pass");
    case autocal::Verdict::Fail:
        return QStringLiteral("Fail");
    case autocal::Verdict::NotRun:
        break;
    }
    return QStringLiteral("Not run");
}
