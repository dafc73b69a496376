#include "Cli.h"

#include "Commands.h"
#include "HistoryCommands.h"
#include "Usage.h"

#include <array>
#include <ostream>

namespace cli {
namespace {

using CommandFunction = int (*)(const std::vector<std::string> &, Context &);

struct Entry {
    const char *name;
    CommandFunction run;
};

const std::array<Entry, 10> Commands{{
    {"list", listCommand},
    {"ranges", rangesCommand},
    {"save", saveCommand},
    {"load", loadCommand},
    {"auto", autoCommand},
    {"verify", verifyCommand},
    {"meters", metersCommand},
    {"history", [](const std::vector<std::string> &args, Context &c) { return historyCommand(args, c.out, c.err); }},
    {"restore",
     [](const std::vector<std::string> &args, Context &c) { return restoreCommand(args, c.in, c.out, c.err); }},
    {"report", [](const std::vector<std::string> &args, Context &c) { return reportCommand(args, c.out, c.err); }},
}};

} // namespace

int run(const std::vector<std::string> &args, Context &context)
{
    if (args.empty()) {
        context.err << "calib-cli: missing command; see 'calib-cli --help'\n";
        return 2;
    }
    const std::string &command = args.front();
    if (command == "--help" || command == "-h" || command == "help") {
        context.out << usage::program;
        return 0;
    }
    for (const Entry &entry : Commands) {
        if (command == entry.name)
            return entry.run({args.begin() + 1, args.end()}, context);
    }
    context.err << "calib-cli: unknown command " << command << "; see 'calib-cli --help'\n";
    return 2;
}

} // namespace cli
