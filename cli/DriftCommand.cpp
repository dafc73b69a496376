// calib-cli drift: each channel's as-found error over a card's recorded runs of one range,
// against the test limit, so that a channel drifting towards its limit is seen before it fails.
#include "RecordsCommands.h"

#include "Assets.h"
#include "CommandSupport.h"
#include "Drift.h"
#include "HexText.h"
#include "Ranges.h"
#include "RecordsUsage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <ostream>

namespace cli {
namespace {

// "+1.234" in mV (uA on 4-20mA), with " *" beyond the limit; "-" when not measured.
std::string errorText(const std::optional<double> &error, double limit)
{
    // A dash keeps an end that was not measured apart from a measured error of zero.
    if (!error)
        return "-";
    char text[32];
    // Rounds to whole millionths before scaling to thousandths: 0.0012344 becomes 1234, then
    // "+1.234". Adding 0.0 turns a negative zero into a positive one, so -0.0000001 prints
    // "+0.000" and not "-0.000". The limit is compared with the unrounded error, so a value that
    // prints the same as the limit can still carry the star.
    std::snprintf(text, sizeof text, "%+.3f%s", std::round(*error * 1e6) / 1e3 + 0.0, std::fabs(*error) > limit ? " *" : "");
    return text;
}

// A default QJsonValue is null, so a reader of the JSON sees a missing measurement as null and not
// as 0.
QJsonValue jsonError(const std::optional<double> &error)
{
    return error ? QJsonValue(*error) : QJsonValue();
}

} // namespace

int driftCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"drift", usage::drift, {"--range"}, {"--json"}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 1, "ASSET");
        // A missing or unknown range is refused before the store is opened.
        const int range = requireRange(arguments.required("--range"));
        auto store = openRecords("drift", context);
        const records::Asset asset = records::findAsset(*store, arguments.positional[0]);

        const records::Drift drift = records::drift(*store, asset, range);
        // Notes on what was left out go to the error stream, so the JSON on standard output stays
        // parseable.
        for (const std::string &line : drift.leftOut)
            context.err << context.program << " drift: " << line << '\n';

        const std::string unit = cardmodel::rangeUnit(range);
        if (arguments.flag("--json")) {
            QJsonArray list;
            for (const auto &[number, points] : drift.channels)
                for (const records::DriftPoint &point : points) {
                    // A point holds the index of its run, so the event, time and limit are looked
                    // up there and the channels of one run share them.
                    const records::DriftRun &run = drift.runs[point.run];
                    // Errors and limit stay in the range's own unit here, unlike the table, which
                    // shows thousandths: a limit of 0.002 is 0.002 here and 2.000 there.
                    list.append(QJsonObject{{"channel", number},
                                            {"event", QString::fromStdString(run.event)},
                                            {"time_utc", QString::fromStdString(run.timeUtc)},
                                            {"limit", run.limit},
                                            {"min_scale_error", jsonError(point.minScaleError)},
                                            {"full_scale_error", jsonError(point.fullScaleError)}});
                }
            // An asset without a tag gets null, and a range without runs gives an empty points
            // array, so the document keeps its shape in either case.
            const QJsonObject document{{"asset_tag", asset.tag.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(asset.tag))},
                                    {"station", QString::fromStdString(asset.card.key.station)},
                                    {"base", QString::fromStdString(cardmodel::hexText(asset.card.key.ioBase))},
                                    {"range", QString::fromStdString(cardmodel::rangeText(range))},
                                    {"unit", QString::fromStdString(unit)},
                                    {"points", list}};
            context.out << QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
            return 0;
        }
        // The errors are scaled by 1000 for the table, so the unit named in its heading has to be
        // the matching smaller one.
        const std::string small = unit == "V" ? "mV" : "uA";
        context.out << "As-found errors of " << (asset.tag.empty() ? std::string() : asset.tag + ", ")
                    << records::cardText(asset.card.key) << ", on " << cardmodel::rangeText(range) << ", in " << small
                    << "; * beyond the limit.\n";
        if (drift.channels.empty()) {
            context.out << "No recorded run on " << cardmodel::rangeText(range) << ".\n";
            return 0;
        }
        char line[128];
        // The column widths are repeated in the row format below; change both together or the
        // headings no longer stand over their values.
        std::snprintf(line, sizeof line, "%-3s %-10s  %-20s  %12s  %12s  %8s\n", "CH", "DATE", "EVENT", "MIN SCALE",
                      "FULL SCALE", "LIMIT");
        context.out << line;
        for (const auto &[number, points] : drift.channels)
            for (const records::DriftPoint &point : points) {
                const records::DriftRun &run = drift.runs[point.run];
                // The date is the first ten characters of the run's time. Each row is marked
                // against its own run's limit, since the limit is kept per run and may differ
                // between rows.
                std::snprintf(line, sizeof line, "%-3d %-10s  %-20s  %12s  %12s  %8.3f\n", number,
                              run.timeUtc.substr(0, 10).c_str(), run.event.c_str(),
                              errorText(point.minScaleError, run.limit).c_str(),
                              errorText(point.fullScaleError, run.limit).c_str(), run.limit * 1e3);
                context.out << line;
            }
        return 0;
    });
}

} // namespace cli
