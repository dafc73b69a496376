/*
 * Asks a yes or no question and takes anything but a clear yes, including the end of input, as no.
 */
#include "Confirm.h"

#include "Arguments.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>

namespace cli {

bool confirm(const std::string &question, const std::string &refusal, Context &context)
{
    if (!context.interactive)
        throw UsageError(refusal);
    // Flushed because the prompt has no line end and might otherwise stay in the buffer while
    // getline waits.
    context.out << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(context.in, answer))
        return false;
    answer.erase(std::remove_if(answer.begin(), answer.end(), [](unsigned char c) { return std::isspace(c); }),
                 answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
    return answer == "y" || answer == "yes";
}

} // namespace cli
