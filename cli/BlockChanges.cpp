#include "BlockChanges.h"

#include "Arguments.h"
#include "RestorePlan.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>

namespace cli {
namespace {

bool confirmed(std::istream &in, std::ostream &out)
{
    out << "Write these changes to the card? [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(in, answer))
        return false;
    answer.erase(std::remove_if(answer.begin(), answer.end(), [](unsigned char c) { return std::isspace(c); }),
                 answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
    return answer == "y" || answer == "yes";
}

} // namespace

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
    if (yes)
        return WriteAnswer::Yes;
    if (!context.interactive)
        throw UsageError("no terminal to confirm on; nothing written (add --yes to " + verb + " without asking)");
    if (confirmed(context.in, context.out))
        return WriteAnswer::Yes;
    context.out << "Nothing written.\n";
    return WriteAnswer::No;
}

} // namespace cli
