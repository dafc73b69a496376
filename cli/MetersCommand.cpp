// calib-cli meters: the instruments this machine can reach.
#include "CommandSupport.h"
#include "Commands.h"
#include "OpenMeter.h"
#include "Usage.h"

#include <ostream>

namespace cli {

int metersCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"meters", usage::meters, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 0, 0, "");
        const std::vector<meter::FoundMeter> found = meter::findMeters(std::chrono::seconds(2));
        if (found.empty()) {
            context.out << "No meter answered LAN discovery and no USB test-and-measurement device is present.\n"
                           "A meter on a raw SCPI socket or a serial port is not discovered: name it with --meter.\n";
        }
        for (const meter::FoundMeter &meter : found)
            context.out << meter.resource << "  " << meter.description << '\n';
        return 0;
    });
}

} // namespace cli
