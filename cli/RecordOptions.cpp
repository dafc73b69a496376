/*
 * Handles the options that describe the conditions of a run and puts them into its record.
 * withRecordOptions adds their names to a command's own set, parseRecordOptions turns the parsed
 * arguments into checked values, and fillRecordInfo copies these into the record's information
 * with the laboratory and the certificate number.
 */
#include "RecordOptions.h"

#include "LabSettings.h"

#include <charconv>

namespace cli {
namespace {

// Ambient conditions a calibration bench can have.
constexpr double MinTemperature = -20, MaxTemperature = 60; // [degrees Celsius]
constexpr double MinHumidity = 0, MaxHumidity = 100;        // relative [%]

} // namespace

std::set<std::string> withRecordOptions(std::set<std::string> options)
{
    // --authorised-by stays among the accepted names so that parseRecordOptions can refuse it with
    // a message that says what to do instead.
    options.insert({"--temperature", "--humidity", "--authorised-by"});
    return options;
}

// Takes a decimal comma or point and returns nothing for text that is no plain number or lies out
// of range. "-12,5" becomes "-12.5", the digits checked are "125", and 12.5 gets its sign back
// before the range is tested.
std::optional<double> parseDecimal(const std::string &text, double minimum, double maximum)
{
    std::string number = text;
    if (const size_t comma = number.find(','); comma != std::string::npos)
        number[comma] = '.';
    const size_t start = !number.empty() && number[0] == '-' ? 1 : 0;
    const std::string digits = number.substr(start);
    const size_t point = digits.find('.');
    // One point is taken out before the digit check, so a second point or comma fails it, as do
    // "1e5", "inf" and a plus sign. A lone "." leaves nothing and is refused as well.
    const std::string bare = point == std::string::npos ? digits : digits.substr(0, point) + digits.substr(point + 1);
    if (bare.empty() || bare.size() > 12 || bare.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data() + start, number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    value = start ? -value : value;
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

RecordOptions parseRecordOptions(const Arguments &arguments)
{
    RecordOptions options;
    if (const auto text = arguments.option("--temperature")) {
        options.environment.temperature = parseDecimal(*text, MinTemperature, MaxTemperature);
        if (!options.environment.temperature)
            throw UsageError("--temperature " + *text + " is not a temperature from -20 to 60 (degrees Celsius)");
    }
    if (const auto text = arguments.option("--humidity")) {
        options.environment.humidity = parseDecimal(*text, MinHumidity, MaxHumidity);
        if (!options.environment.humidity)
            throw UsageError("--humidity " + *text + " is not a relative humidity from 0 to 100 (percent)");
    }
    if (arguments.option("--authorised-by"))
        throw UsageError("--authorised-by is not taken any more: a signatory approves the certificate after the run with "
                         "calib-cli approve NUMBER --key KEY.pem");
    return options;
}

void fillRecordInfo(autocal::RecordInfo &info, const RecordOptions &options, const autocal::RunResult &result)
{
    info.environment = options.environment;
    info.laboratory = autocal::loadLaboratory();
    // A run without a history entry has nothing to derive a number from, so the field is left as
    // it was.
    if (result.history)
        info.certificateNumber = autocal::certificateNumber(*result.history);
}

} // namespace cli
