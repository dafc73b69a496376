// calib-cli store grant: what a lab's station or reader may do with a PostgreSQL store.
#include "CommandSupport.h"
#include "RecordsCommands.h"
#include "RecordsUsage.h"
#include "Store.h"
#include "StoreRoles.h"

#include <ostream>

namespace cli {
namespace {

int grant(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"store grant", usage::store, {}, {"--read-only"}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 1, "ROLE");
        const std::string &role = arguments.positional[0];
        const bool readOnly = arguments.flag("--read-only");
        // The owner's station may have history of its own: it is not imported on the way.
        auto store = records::Store::open(records::configuredLocation());
        records::grantAccess(store->connection(), role, readOnly ? records::StoreAccess::Reader : records::StoreAccess::Station);
        context.out << "The role " << role << " may now " << (readOnly ? "read" : "read and append to")
                    << " every table of the records store " << records::displayText(store->location())
                    << (readOnly ? ", nothing more.\n" : "; it can neither change nor remove a row.\n");
        return 0;
    });
}

} // namespace

int storeCommand(const std::vector<std::string> &args, Context &context)
{
    if (!args.empty() && args.front() == "grant")
        return grant({args.begin() + 1, args.end()}, context);
    const std::string action = args.empty() ? std::string() : args.front();
    // --help alone, or a missing or unknown action.
    return runCommand({"store", usage::store, {}, {}}, args, context, [&](const Arguments &) -> int {
        throw UsageError(action.empty() ? "missing grant" : "unknown action " + action + " (grant)");
    });
}

} // namespace cli
