// Commands whose parts are not in this build yet.
#include "Commands.h"

#include <ostream>

namespace cli {
namespace {
int pending(const char *name, std::ostream &err)
{
    err << "calib-cli " << name << ": not available in this build\n";
    return 1;
}
} // namespace

int autoCommand(const std::vector<std::string> &, Context &c) { return pending("auto", c.err); }
int verifyCommand(const std::vector<std::string> &, Context &c) { return pending("verify", c.err); }
int metersCommand(const std::vector<std::string> &, Context &c) { return pending("meters", c.err); }
} // namespace cli
