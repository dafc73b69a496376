#include "Arguments.h"

#include <cctype>

namespace cli {
namespace {

bool looksLikeNumber(const std::string &word)
{
    return word.size() > 1 && word[0] == '-' && (std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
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
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &word = args[i];
        if (word == "--help" || word == "-h") {
            result.help = true;
            continue;
        }
        if (word.size() < 2 || word[0] != '-' || looksLikeNumber(word)) {
            result.positional.push_back(word);
            continue;
        }
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        if (valueOptions.count(name) || repeatOptions.count(name)) {
            std::string value;
            if (equals != std::string::npos)
                value = word.substr(equals + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                throw UsageError(name + " needs a value");
            if (value.empty())
                throw UsageError(name + " needs a value");
            if (repeatOptions.count(name)) {
                result.repeated[name].push_back(value);
                continue;
            }
            if (result.options.count(name))
                throw UsageError(name + " given twice");
            result.options[name] = value;
        } else if (flagOptions.count(name) && equals == std::string::npos) {
            result.flags.insert(name);
        } else {
            throw UsageError("unknown option " + word);
        }
    }
    return result;
}

void expectPositional(const Arguments &arguments, size_t minimum, size_t maximum, const std::string &whatIsMissing)
{
    if (arguments.positional.size() < minimum)
        throw UsageError("missing " + whatIsMissing);
    if (arguments.positional.size() > maximum)
        throw UsageError("unexpected argument " + arguments.positional[maximum]);
}

} // namespace cli
