// The arguments of one calib-cli command: positional words, options with a value
// ("--range +/-10V" or "--range=+/-10V"), options that may repeat and flags ("--json").
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// Wrong usage; what() is the problem in a few words, e.g. "unknown option --rnage".
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A run that failed; what() is the one line that says what failed.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options; // "--range" -> "+/-10V"
    std::set<std::string> flags;                 // "--json"
    std::map<std::string, std::vector<std::string>> repeated; // "--accuracy" -> each value, in order
    bool help = false;                           // --help or -h anywhere

    std::optional<std::string> option(const std::string &name) const;
    std::string required(const std::string &name) const; // throws UsageError when missing
    bool flag(const std::string &name) const { return flags.count(name) != 0; }
};

// Splits args by the options and flags the command knows; anything else starting with "-"
// (except a lone "-" or a negative number) is an unknown option. An option's value is the next
// word unless that names an option ("--meter --range 5": --meter needs a value); a value that
// begins with a letter after "-" is given as "--operator=-x". Options of repeatOptions take a
// value and may be given more than once.
Arguments parseArguments(const std::vector<std::string> &args, const std::set<std::string> &valueOptions,
                         const std::set<std::string> &flagOptions, const std::set<std::string> &repeatOptions = {});

// Checks the count of positional words; throws UsageError naming what is missing or extra.
void expectPositional(const Arguments &arguments, size_t minimum, size_t maximum, const std::string &whatIsMissing);

} // namespace cli
