/*
 * Sorts the words of a command line into positional words, options and flags, and turns whatever
 * does not fit into a UsageError. parseArguments walks the words once; for an option with a value
 * it calls valueAt, which may step the shared index past the following word. The looksLike helpers
 * settle what a leading dash means. The count of positional words is checked separately, by
 * expectPositional.
 */
#include "Arguments.h"

#include "Suggestion.h"

#include <algorithm>
#include <cctype>

namespace cli {
namespace {

bool looksLikeNumber(const std::string &word)
{
    // "-5" and "-.5" count as numbers, so parseArguments keeps them as positional words.
    return word.size() > 1 && word[0] == '-' && (std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
}

// "--range", "-o": a word that names an option, not a value such as "-5", "-" or "--5".
bool looksLikeOption(const std::string &word)
{
    // For "--5" two dashes are skipped and the 5 is no letter, so the word can serve as a value.
    const size_t dashes = word.rfind("--", 0) == 0 ? 2 : 1;
    return word.size() > dashes && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word[dashes]));
}

std::vector<std::string> allOptions(const std::set<std::string> &valueOptions, const std::set<std::string> &flagOptions,
                                    const std::set<std::string> &repeatOptions)
{
    std::vector<std::string> names{"--help", "-h"};
    for (const auto *options : {&valueOptions, &flagOptions, &repeatOptions})
        names.insert(names.end(), options->begin(), options->end());
    return names;
}

// The value of the option name at args[i] ("--range +/-10V" or "--range=+/-10V"); i moves past it.
std::string valueAt(const std::vector<std::string> &args, size_t &i, const std::string &name,
                    const std::vector<std::string> &options)
{
    const std::string &word = args[i];
    // The first "=" splits the word, so "--operator=a=b" yields the value "a=b".
    const size_t equals = word.find('=');
    std::string value;
    if (equals != std::string::npos) {
        value = word.substr(equals + 1);
    } else if (i + 1 < args.size() && !looksLikeOption(args[i + 1])) {
        // Advancing i here makes the caller's loop skip the value, which would otherwise be read
        // as a word of its own.
        value = args[++i];
    } else if (i + 1 < args.size() &&
               std::find(options.begin(), options.end(), args[i + 1].substr(0, args[i + 1].find('='))) == options.end()) {
        // Not an option of the command: perhaps a value that begins with "-".
        throw UsageError(name + " needs a value (one that begins with '-' is written " + name + "=" + args[i + 1] + ")");
    }
    // Catches "--range=", an empty next word, an option at the end of the line, and one followed
    // by another known option, as in "--meter --range 5".
    if (value.empty())
        throw UsageError(name + " needs a value");
    return value;
}

} // namespace

std::optional<std::string> Arguments::option(const std::string &name) const
{
    const auto found = options.find(name);
    if (found == options.end())
        return std::nullopt;
    return found->second;
}

std::string Arguments::required(const std::string &name) const
{
    if (auto value = option(name))
        return *value;
    throw UsageError("missing " + name);
}

Arguments parseArguments(const std::vector<std::string> &args, const std::set<std::string> &valueOptions,
                         const std::set<std::string> &flagOptions, const std::set<std::string> &repeatOptions)
{
    Arguments result;
    const std::vector<std::string> options = allOptions(valueOptions, flagOptions, repeatOptions);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &word = args[i];
        if (word == "--help" || word == "-h") {
            // Parsing goes on after a help request, so a later unknown option still throws.
            result.help = true;
            continue;
        }
        if (word.size() < 2 || word[0] != '-' || looksLikeNumber(word)) {
            result.positional.push_back(word);
            continue;
        }
        const size_t equals = word.find('=');
        // Without "=" equals is npos, and substr then returns the whole word.
        const std::string name = word.substr(0, equals);
        if (valueOptions.count(name) || repeatOptions.count(name)) {
            const std::string value = valueAt(args, i, name, options);
            if (repeatOptions.count(name)) {
                result.repeated[name].push_back(value);
                continue;
            }
            if (result.options.count(name))
                throw UsageError(name + " given twice");
            // A flag written with a value, such as "--json=1", fails the next test and is reported
            // as unknown.
            result.options[name] = value;
        } else if (flagOptions.count(name) && equals == std::string::npos) {
            result.flags.insert(name);
        } else {
            const std::string suggestion = didYouMean(name, options, "");
            throw UsageError("unknown option " + word + (suggestion.empty() ? "" : " (" + suggestion + ")"));
        }
    }
    return result;
}

void expectPositional(const Arguments &arguments, size_t minimum, size_t maximum, const std::string &whatIsMissing)
{
    if (arguments.positional.size() < minimum)
        throw UsageError("missing " + whatIsMissing);
    // positional[maximum] is the first word too many: with a maximum of 1 it is the second word.
    if (arguments.positional.size() > maximum)
        throw UsageError("unexpected argument " + arguments.positional[maximum]);
}

} // namespace cli
