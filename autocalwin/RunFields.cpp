#include "RunFields.h"

#include "LoginName.h"
#include "RunInputs.h"

namespace {

// The most digits a typed number may have; beyond that it is a slip, not a reading.
constexpr int MaxDigits = 12;

// A decimal number as people type it: digits with one point or comma ("0.5", ",5", "23,4"),
// a leading minus where signed; spaces around it ignored; nothing for anything else.
std::optional<double> DecimalNumber(const QString &text, bool signedNumber)
{
    QString number = text.trimmed();
    const bool negative = signedNumber && number.startsWith(QLatin1Char('-'));
    if (negative)
        number.remove(0, 1);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    int digits = 0, points = 0;
    for (const QChar c : number) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else
            return std::nullopt;
    }
    if (digits == 0 || digits > MaxDigits || points > 1)
        return std::nullopt;
    const double value = number.toDouble();
    return negative ? -value : value;
}

// A number within [low, high], signed where low is below zero; nothing for anything else.
std::optional<double> Bounded(const QString &text, double low, double high)
{
    const std::optional<double> value = DecimalNumber(text, low < 0);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return value;
}

} // namespace

RunFieldsRead ReadRunFields(const RunFieldTexts &texts)
{
    const auto wrong = [](RunField field, const QString &problem) { return RunFieldsRead{std::nullopt, field, problem}; };
    RunDetails details;

    const std::optional<double> nplc = Bounded(texts.nplc, autocal::MinNplc, autocal::MaxNplc);
    if (!nplc)
        return wrong(RunField::Nplc, QStringLiteral("NPLC is the meter's integration time: type a number of "
                                                    "power-line cycles from %1 to %2, such as 1 or 0.5.")
                                         .arg(autocal::MinNplc)
                                         .arg(autocal::MaxNplc));
    details.nplc = *nplc;

    // The name goes on the certificate: the rule calib-cli's --operator follows.
    details.operatorName = texts.operatorName.trimmed().toStdString();
    if (const std::string problem = autocal::operatorNameProblem(details.operatorName); !problem.empty())
        return wrong(RunField::Operator, QStringLiteral("The operator's name %1.").arg(QString::fromStdString(problem)));

    if (!texts.temperature.trimmed().isEmpty()) {
        details.environment.temperature = Bounded(texts.temperature, autocal::MinTemperature, autocal::MaxTemperature);
        if (!details.environment.temperature)
            return wrong(RunField::Temperature,
                         QStringLiteral("Type the ambient temperature in degrees Celsius from %1 to %2, such as "
                                        "23.1, or leave it empty when it was not recorded.")
                             .arg(autocal::MinTemperature)
                             .arg(autocal::MaxTemperature));
    }
    if (!texts.humidity.trimmed().isEmpty()) {
        details.environment.humidity = Bounded(texts.humidity, autocal::MinHumidity, autocal::MaxHumidity);
        if (!details.environment.humidity)
            return wrong(RunField::Humidity,
                         QStringLiteral("Type the relative humidity in percent from %1 to %2, such as 45, or leave "
                                        "it empty when it was not recorded.")
                             .arg(autocal::MinHumidity)
                             .arg(autocal::MaxHumidity));
    }
    return {details, RunField::Nplc, {}};
}
