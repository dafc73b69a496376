/*
 * Compares two register images, prints one line for each difference, and turns the outcome into a
 * WriteAnswer for the caller, which does the writing itself.
 */
#include "BlockChanges.h"

#include "Confirm.h"
#include "RestorePlan.h"

#include <ostream>

namespace cli {

WriteAnswer confirmChanges(const CalImage &current, const CalImage &wanted, const std::string &label,
                           const std::string &verb, bool yes, Context &context)
{
    const auto differences = autocal::blockDifferences(current, wanted);
    if (differences.empty()) {
        context.out << "The card holds this block already; nothing to write.\n";
        return WriteAnswer::NothingToWrite;
    }
    context.out << differences.size() << (differences.size() == 1 ? " change" : " changes") << " (now -> " << label
                << "):\n";
    for (const auto &difference : differences)
        context.out << "  " << autocal::differenceText(difference) << '\n';
    // Tested after the listing, so a run with --yes still leaves a record of what changed in its
    // output.
    if (yes)
        return WriteAnswer::Yes;
    // An exception from confirm passes straight through, so a caller gets No just when somebody
    // was asked.
    if (confirm("Write these changes to the card?",
                "no terminal to confirm on; nothing written (add --yes to " + verb + " without asking)", context))
        return WriteAnswer::Yes;
    context.out << "Nothing written.\n";
    return WriteAnswer::No;
}

} // namespace cli
