#include "MeterConnection.h"

#include "OpenMeter.h"

namespace cli {

std::unique_ptr<meter::Meter> connectMeter(const std::string &resource, int baud, Context &context)
{
    meter::MeterOptions options;
    options.baudRate = baud;
    // Prompts go to standard error, so that standard output holds only the result.
    options.manualReadings = meter::terminalReadings(context.in, context.err);
    return meter::openMeter(resource, options);
}

} // namespace cli
