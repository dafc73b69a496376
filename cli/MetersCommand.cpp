// calib-cli meters: the instruments this machine can reach.
#include "CommandSupport.h"
#include "Commands.h"
#include "OpenMeter.h"
#include "Usage.h"

#include <ostream>

namespace cli {

// Finding no meter is an ordinary answer: it explains what the search does not cover and still
// returns 0, so a script has to look at the output and not at the status.
int metersCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"meters", usage::meters, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 0, 0, "");
        // The two seconds are handed to findMeters as its time limit, and nothing is printed until
        // it returns.
        const std::vector<meter::FoundMeter> found = meter::findMeters(std::chrono::seconds(2));
        if (found.empty()) {
            context.out << "No meter answered LAN discovery or announced itself (mDNS, through the Avahi daemon),\n"
                           "and no USB test-and-measurement device is present. A meter on a raw SCPI socket\n"
                           "that does not announce itself, or on a serial port, is not discovered: name it\n"
                           "with --meter.\n";
        }
        for (const meter::FoundMeter &meter : found)
            context.out << meter.resource << "  " << meter.description << '\n';
        return 0;
    });
}

} // namespace cli
