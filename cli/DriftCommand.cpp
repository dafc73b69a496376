// calib-cli drift: each channel's as-found error over a card's recorded runs of one range,
// against the test limit, so that a channel drifting towards its limit is seen before it fails.
#include "RecordsCommands.h"

#include "Assets.h"
#include "CommandSupport.h"
#include "HexText.h"
#include "Ranges.h"
#include "Record.h"
#include "RecordsUsage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <ostream>

namespace cli {
namespace {

struct DriftPoint {
    std::string event; // "E800:12"
    std::string timeUtc;
    double limit = 0; // +/- [V or mA]
    const autocal::ChannelResult *channel = nullptr;
};

// "+1.234" in mV (uA on 4-20mA), with " *" beyond the limit; "-" when not measured.
std::string errorText(const std::optional<double> &error, double limit)
{
    if (!error)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%+.3f%s", std::round(*error * 1e6) / 1e3 + 0.0, std::fabs(*error) > limit ? " *" : "");
    return text;
}

QJsonValue jsonError(const std::optional<double> &error)
{
    return error ? QJsonValue(*error) : QJsonValue();
}

} // namespace

int driftCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"drift", usage::drift, {"--range"}, {"--json"}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 1, "ASSET");
        const int range = requireRange(arguments.required("--range"));
        auto store = openRecords("drift", context);
        const records::Asset asset = records::findAsset(*store, arguments.positional[0]);

        std::vector<autocal::Record> records; // kept for the points that point into them
        std::vector<std::pair<std::string, std::string>> runs; // event name and start
        for (const records::Event &event : records::assetEvents(*store, asset)) {
            if (!event.recordJson)
                continue;
            try {
                autocal::Record record = autocal::parseRecordJson(*event.recordJson);
                if (record.result.spec.range != range)
                    continue;
                records.push_back(std::move(record));
                runs.emplace_back(records::eventName(event.card, event.number), event.timeUtc);
            } catch (const std::runtime_error &error) {
                context.err << context.program << " drift: the record of " << records::eventName(event.card, event.number)
                            << " is left out: " << error.what() << '\n';
            }
        }
        std::map<int, std::vector<DriftPoint>> channels;
        for (size_t i = 0; i < records.size(); ++i)
            for (const autocal::ChannelResult &channel : records[i].result.channels)
                channels[channel.channel].push_back({runs[i].first, runs[i].second, records[i].result.limit.value, &channel});

        const std::string unit = cardmodel::rangeUnit(range);
        if (arguments.flag("--json")) {
            QJsonArray list;
            for (const auto &[number, points] : channels)
                for (const DriftPoint &point : points)
                    list.append(QJsonObject{{"channel", number},
                                            {"event", QString::fromStdString(point.event)},
                                            {"time_utc", QString::fromStdString(point.timeUtc)},
                                            {"limit", point.limit},
                                            {"min_scale_error", jsonError(point.channel->minScale.asFoundError)},
                                            {"full_scale_error", jsonError(point.channel->fullScale.asFoundError)}});
            const QJsonObject drift{{"asset_tag", asset.tag.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(asset.tag))},
                                    {"station", QString::fromStdString(asset.card.key.station)},
                                    {"base", QString::fromStdString(cardmodel::hexText(asset.card.key.ioBase))},
                                    {"range", QString::fromStdString(cardmodel::rangeText(range))},
                                    {"unit", QString::fromStdString(unit)},
                                    {"points", list}};
            context.out << QJsonDocument(drift).toJson(QJsonDocument::Indented).toStdString();
            return 0;
        }
        const std::string small = unit == "V" ? "mV" : "uA";
        context.out << "As-found errors of " << (asset.tag.empty() ? std::string() : asset.tag + ", ")
                    << records::cardText(asset.card.key) << ", on " << cardmodel::rangeText(range) << ", in " << small
                    << "; * beyond the limit.\n";
        if (channels.empty()) {
            context.out << "No recorded run on " << cardmodel::rangeText(range) << ".\n";
            return 0;
        }
        char line[128];
        std::snprintf(line, sizeof line, "%-3s %-10s  %-20s  %12s  %12s  %8s\n", "CH", "DATE", "EVENT", "MIN SCALE",
                      "FULL SCALE", "LIMIT");
        context.out << line;
        for (const auto &[number, points] : channels)
            for (const DriftPoint &point : points) {
                std::snprintf(line, sizeof line, "%-3d %-10s  %-20s  %12s  %12s  %8.3f\n", number,
                              point.timeUtc.substr(0, 10).c_str(), point.event.c_str(),
                              errorText(point.channel->minScale.asFoundError, point.limit).c_str(),
                              errorText(point.channel->fullScale.asFoundError, point.limit).c_str(), point.limit * 1e3);
                context.out << line;
            }
        return 0;
    });
}

} // namespace cli
