/*
 * Runs a command's body between argument parsing and error reporting, and provides the lookups
 * that bodies share. These helpers throw UsageError or Failure instead of printing, and runCommand
 * turns the exception into a message and an exit status.
 */
#include "CommandSupport.h"

#include "CalRegisters.h"
#include "HistoryNotice.h"
#include "Ranges.h"

#include <ostream>

namespace cli {
namespace {

void tellOfInterruption(const cardmodel::FoundCard &card, std::ostream &notices)
{
    std::optional<autocal::HistoryEntry> interrupted;
    try {
        const CalRegisters registers{card.key.cardBase, card.calBase};
        // The block is passed as a function, which leaves reading the registers to
        // unresolvedInterruption.
        interrupted =
            autocal::unresolvedInterruption(autocal::listEntries(card.key), [&] { return registers.ReadBlock(); });
    } catch (const std::exception &) {
        // The notice is an extra: a history or card that cannot be read here must not stop the
        // command itself.
        return; // the commands that use the history say what is wrong with it
    }
    if (interrupted)
        notices << "calib-cli: " << autocal::interruptionText(*interrupted, card.key.cardBase)
                << " Restore the block it found: " << autocal::restoreLastCommand(card.key.cardBase) << '\n';
}

} // namespace

int runCommand(const CommandSpec &spec, const std::vector<std::string> &args, Context &context,
               const std::function<int(const Arguments &)> &body)
{
    try {
        const Arguments arguments = parseArguments(args, spec.valueOptions, spec.flagOptions, spec.repeatOptions);
        // Comes before the body, so --help works without the arguments the body would insist on.
        if (arguments.help) {
            context.out << withProgramName(spec.usage, context.program);
            return 0;
        }
        return body(arguments);
    } catch (const UsageError &error) {
        context.err << context.program << ' ' << spec.name << ": " << error.what() << "; see '" << context.program
                    << ' ' << spec.name << " --help'\n";
        return 2;
    } catch (const std::exception &error) {
        context.err << context.program << ' ' << spec.name << ": " << error.what() << '\n';
        return 1;
    }
}

std::string withProgramName(const std::string &text, const std::string &program)
{
    static const std::string written = "calib-cli";
    std::string result;
    size_t start = 0;
    // Searches the original text and moves past each match, so a program name that itself contains
    // "calib-cli" is not replaced again: "calib-cli list" becomes "kordel-calib-cli list" once.
    for (size_t found; (found = text.find(written, start)) != std::string::npos; start = found + written.size())
        result += text.substr(start, found - start) + program;
    return result + text.substr(start);
}

cardmodel::FoundCard requireCard(const std::string &base, std::ostream &notices)
{
    // Tested apart from the lookup so that a malformed base counts as wrong usage, while a
    // well-formed base without a card is a failure.
    if (!cardmodel::parseBase(base))
        throw UsageError(base + " is not a hexadecimal base");
    std::string error;
    auto card = cardmodel::findCard(base, error);
    if (!card)
        throw Failure(error);
    tellOfInterruption(*card, notices);
    return *card;
}

// The caller must keep the returned lock for as long as it writes.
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
