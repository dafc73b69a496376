// Commands whose parts are not in this build yet.
#include "Commands.h"
#include "HistoryCommands.h"

#include <ostream>

namespace cli {
namespace {
// Returns 1, the failure status, so that a script does not take the command for done, and writes
// to the error stream alone. With the name "report" the line reads "calib-cli report: not
// available in this build".
int pending(const char *name, std::ostream &err)
{
    err << "calib-cli " << name << ": not available in this build\n";
    return 1;
}
} // namespace

int metersCommand(const std::vector<std::string> &, Context &c) { return pending("meters", c.err); }
int historyCommand(const std::vector<std::string> &, std::ostream &, std::ostream &err) { return pending("history", err); }
int restoreCommand(const std::vector<std::string> &, std::istream &, std::ostream &, std::ostream &err)
{
    return pending("restore", err);
}
int reportCommand(const std::vector<std::string> &, std::ostream &, std::ostream &err) { return pending("report", err); }
} // namespace cli
