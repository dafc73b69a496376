#include "Drift.h"

#include "Record.h"

#include <set>
#include <stdexcept>

namespace records {

Drift drift(Store &store, const Asset &asset, int range)
{
    Drift drift;
    std::set<int> ranges;
    for (const Event &event : assetEvents(store, asset)) {
        if (!event.recordJson)
            continue; // a load or restore, or a run whose record never came
        const std::string name = eventName(event.card, event.number);
        autocal::Record record;
        try {
            record = autocal::parseRecordJson(*event.recordJson);
        } catch (const std::runtime_error &error) {
            drift.leftOut.push_back("the record of " + name + " is left out: " + error.what());
            continue;
        }
        ranges.insert(record.result.spec.range);
        if (record.result.spec.range != range)
            continue;
        for (const autocal::ChannelResult &channel : record.result.channels)
            drift.channels[channel.channel].push_back(
                {drift.runs.size(), channel.minScale.asFoundError, channel.fullScale.asFoundError});
        drift.runs.push_back({name, event.timeUtc, record.result.limit.value});
    }
    drift.ranges.assign(ranges.begin(), ranges.end());
    return drift;
}

} // namespace records
