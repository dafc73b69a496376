#include "AutoCalText.h"

QString SwitchWords(int code)
{
    const auto position = [code](int bit) { return (code & bit) ? QStringLiteral("up") : QStringLiteral("down"); };
    return QStringLiteral("left %1, middle %2, right %3").arg(position(4), position(2), position(1));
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
