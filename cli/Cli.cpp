/*
 * Picks the command named by the first argument from a table and hands it the remaining arguments,
 * returning its exit status. Help and version are answered before the table is searched, and a
 * name that is not in it ends with a suggestion and status 2.
 */
#include "Cli.h"

#include "CommandSupport.h"
#include "Commands.h"
#include "HistoryCommands.h"
#include "RecordsCommands.h"
#include "ReviewCommands.h"
#include "Station.h"
#include "StandardsCommands.h"
#include "Suggestion.h"
#include "Usage.h"

#include <array>
#include <filesystem>
#include <ostream>

namespace cli {
namespace {

using CommandFunction = int (*)(const std::vector<std::string> &, Context &);

struct Entry {
    const char *name;
    CommandFunction run;
};

// The size must equal the number of rows. Too small a number does not compile, while too large a
// one leaves an entry with a null name that run would compare with the command.
const std::array<Entry, 24> Commands{{
    {"list", listCommand},
    {"ranges", rangesCommand},
    {"save", saveCommand},
    {"load", loadCommand},
    {"auto", autoCommand},
    {"verify", verifyCommand},
    {"meters", metersCommand},
    {"history", historyCommand},
    {"restore", restoreCommand},
    {"report", reportCommand},
    {"standards", standardsCommand},
    {"lab", labCommand},
    {"signatory", signatoryCommand},
    {"approve", approveCommand},
    {"reject", rejectCommand},
    {"tag", tagCommand},
    {"interval", intervalCommand},
    {"due", dueCommand},
    {"drift", driftCommand},
    {"audit", auditCommand},
    {"export", exportCommand},
    {"check", checkCommand},
    {"store", storeCommand},
    {"station", stationCommand},
}};

} // namespace

// A path ending in a slash has an empty file name, so it falls back to the default just as a null
// argv0 does.
std::string programName(const char *argv0)
{
    const std::string name = argv0 ? std::filesystem::path(argv0).filename().string() : std::string();
    return name.empty() ? "calib-cli" : name;
}

int run(const std::vector<std::string> &args, Context &context)
{
    const std::string &program = context.program;
    if (args.empty()) {
        context.err << program << ": missing command; see '" << program << " --help'\n";
        return 2;
    }
    const std::string &command = args.front();
    // Answered ahead of the station check below, so help and version work even where the station's
    // name is unusable.
    if (command == "--help" || command == "-h" || command == "help") {
        context.out << withProgramName(usage::program, program);
        return 0;
    }
    if (command == "--version") {
        context.out << program << ' ' << PROJECT_VERSION << '\n';
        return 0;
    }
    // Gathers the names passed over during the search. When no entry matches, the list is complete
    // and serves didYouMean.
    std::vector<std::string> names;
    for (const Entry &entry : Commands) {
        if (command != entry.name) {
            names.emplace_back(entry.name);
            continue;
        }
        // Every row a station writes carries its name: a name that cannot be shown whole, or
        // that is not text, runs nothing.
        if (const std::string problem = records::stationProblem(); !problem.empty()) {
            context.err << program << ": " << problem << '\n';
            return 2;
        }
        // Drops the command's own name, so the command sees its first real argument at index 0.
        return entry.run({args.begin() + 1, args.end()}, context);
    }
    const std::string suggestion = didYouMean(command, names, "'");
    context.err << program << ": unknown command '" << command << "'"
                << "; " << (suggestion.empty() ? "see '" + program + " --help'" : suggestion) << '\n';
    return 2;
}

} // namespace cli
