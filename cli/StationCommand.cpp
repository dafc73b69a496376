// calib-cli station: this station's name in the records store and what it stays whatever its
// name; station rename.
#include "CommandSupport.h"
#include "RecordsCommands.h"
#include "RecordsUsage.h"
#include "Stations.h"

#include <cstdlib>
#include <ostream>

namespace cli {
namespace {

// Opens no store here. The name is printed with its source because it can come from more than one
// place, while machine, user and history identify the station independently of it.
void showStation(Context &context)
{
    const records::StationIdentity identity = records::thisStationIdentity();
    context.out << "Station: " << records::thisStation() << " (from " << records::stationNameSource() << ")\n"
                << "Machine: " << identity.machine << "\nUser:    " << identity.login
                << "\nHistory: " << identity.history << '\n';
}

// Both checks on the name come before the store is opened, so a refused name leaves no trace
// there. The second keeps a rename of the station to its present name from being recorded.
void renameStation(const std::string &name, Context &context)
{
    if (const std::string problem = records::stationNameProblem(name); !problem.empty())
        throw UsageError("the name " + problem);
    if (name == records::thisStation())
        throw UsageError("this station is " + name + " already");
    auto store = openRecords("station", context);
    // The result carries the former name and the asset tags that moved along, which the messages
    // below need, as the name in force has changed by then.
    const records::StationRename renamed = records::renameStation(*store, name);
    context.out << "This station is " << name << " from now on (it was " << renamed.from
                << "); the rename is recorded in the records store " << records::displayText(store->location())
                << ".\n";
    if (!renamed.tagsCarried.empty()) {
        context.out << "Asset tags carried over to its cards:";
        for (const std::string &tag : renamed.tagsCarried)
            context.out << ' ' << tag;
        context.out << '\n';
    }
    // A process cannot change the environment of the shell that started it, so the user has to
    // update the variable. One that is set but empty counts as not set, and no hint is printed.
    if (const char *variable = std::getenv("KORDEL_STATION"); variable && *variable)
        context.out << "KORDEL_STATION still names this station " << variable
                    << " where it is set: set it to the new name or unset it.\n";
}

} // namespace

// Without arguments it shows the station, and the one action is rename. The word rename counts as
// a positional, so two are expected: "station rename" alone is refused for lack of the new name,
// and a further word is refused as well.
int stationCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"station", usage::station, {}, {}}, args, context, [&](const Arguments &arguments) {
        if (arguments.positional.empty()) {
            showStation(context);
            return 0;
        }
        if (arguments.positional.front() != "rename")
            throw UsageError("unknown station command " + arguments.positional.front() + " (station rename NEW)");
        expectPositional(arguments, 2, 2, "NEW");
        renameStation(arguments.positional[1], context);
        return 0;
    });
}

} // namespace cli
