/*
 * Fills the service table of the automatic calibration window with the functions that do the real
 * work: the calibration engine, opening and finding meters, and writing the record.
 */
#include "AutoCalServices.h"

#include "CardLookup.h"
#include "CardList.h"
#include "Record.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {

// The operator a record names: whoever is logged in.
std::string LoginName()
{
    // The password database comes first, by user id, then the USER variable, then "unknown", so a
    // record always gets some text.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return entry->pw_name;
    const char *user = std::getenv("USER");
    return user ? user : "unknown";
}

} // namespace

AutoCalWindow::Services DefaultAutoCalServices()
{
    AutoCalWindow::Services services;
    services.engine = autocal::runCalibration;
    services.openMeter = [](const std::string &resource, meter::ReadingSource ask) {
        meter::MeterOptions options;
        options.manualReadings = std::move(ask);
        return meter::openMeter(resource, options);
    };
    services.findMeters = [] { return meter::findMeters(std::chrono::seconds(2)); };
    services.keepRecord = [](const autocal::RunResult &result) {
        // A result without a history entry has nowhere to be written, so it is skipped silently.
        if (!result.history)
            return;
        const uint32_t deviceId = result.spec.deviceId;
        autocal::writeRecord(*result.history, result,
                             {LoginName(), PROJECT_VERSION, cli::cardModel(deviceId, ChannelCount(deviceId))});
    };
    return services;
}
