#include "CommandSupport.h"

#include "Ranges.h"

#include <ostream>

namespace cli {

int runCommand(const CommandSpec &spec, const std::vector<std::string> &args, Context &context,
               const std::function<int(const Arguments &)> &body)
{
    try {
        const Arguments arguments = parseArguments(args, spec.valueOptions, spec.flagOptions);
        if (arguments.help) {
            context.out << spec.usage;
            return 0;
        }
        return body(arguments);
    } catch (const UsageError &error) {
        context.err << "calib-cli " << spec.name << ": " << error.what() << "; see 'calib-cli " << spec.name
                    << " --help'\n";
        return 2;
    } catch (const std::exception &error) {
        context.err << "calib-cli " << spec.name << ": " << error.what() << '\n';
        return 1;
    }
}

cardmodel::FoundCard requireCard(const std::string &base)
{
    if (!cardmodel::parseBase(base))
        throw UsageError(base + " is not a hexadecimal base");
    std::string error;
    if (auto card = cardmodel::findCard(base, error))
        return *card;
    throw Failure(error);
}

cardmodel::CardLock lockCard(const cardmodel::FoundCard &card, const std::string &command, Context &context)
{
    cardmodel::CardLock lock(card.key.cardBase, "calib-cli " + command);
    if (!lock.unguarded().empty())
        context.err << "calib-cli " << command << ": warning: " << lock.unguarded() << '\n';
    return lock;
}

int requireRange(const std::string &text)
{
    if (auto range = cardmodel::parseRange(text))
        return *range;
    std::string known;
    for (int range = 0; range < cardmodel::rangeCount; ++range)
        known += (range ? ", " : "") + cardmodel::rangeText(range);
    throw UsageError("unknown range " + text + " (ranges: " + known + ", or their index 0 to 6)");
}

} // namespace cli
