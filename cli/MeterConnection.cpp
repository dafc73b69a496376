#include "MeterConnection.h"

#include "OpenMeter.h"

namespace cli {

std::unique_ptr<meter::Meter> connectMeter(const std::string &resource, int baud, Context &context,
                                           const std::function<void()> &beforePrompt)
{
    meter::MeterOptions options;
    options.baudRate = baud;
    options.cancel = context.cancel; // Ctrl+C ends a wait for a silent meter
    // Prompts go to standard error, so that standard output holds only the result. A prompt left
    // unanswered is ended, so that the line saying why the run stopped stands on its own.
    options.manualReadings = [prompt = meter::terminalReadings(context.in, context.err), &err = context.err,
                              beforePrompt](const meter::ReadingRequest &request) {
        beforePrompt();
        try {
            return prompt(request);
        } catch (...) {
            err << '\n';
            throw;
        }
    };
    return meter::openMeter(resource, options);
}

} // namespace cli
