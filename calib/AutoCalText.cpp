#include "AutoCalText.h"

#include "CalRegisters.h"

#include <QLocale>

#include <cmath>

QString SwitchWords(int code)
{
    const auto position = [code](int bit) { return (code & bit) ? QStringLiteral("up") : QStringLiteral("down"); };
    return QStringLiteral("left %1, middle %2, right %3").arg(position(4), position(2), position(1));
}

QString RangeUnit(int range)
{
    return RangeTexts().value(range).endsWith(QStringLiteral("mA")) ? QStringLiteral("mA") : QStringLiteral("V");
}

QString SignedValue(const std::optional<double> &value, const QString &unit)
{
    if (!value)
        return {};
    return QStringLiteral("%1%2 %3").arg(*value < 0 ? QString() : QStringLiteral("+")).arg(*value, 0, 'f', 4).arg(unit);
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

std::optional<double> ParseReading(const QString &text)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
