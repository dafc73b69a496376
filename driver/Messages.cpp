/*
 * Prints each reported line at once and appends it to one string that lives as long as the
 * library.
 */
#include "Messages.h"

#include <cstdio>

namespace veldrv {
namespace {

std::string &keptLines()
{
    static std::string lines;
    return lines;
}

} // namespace

void report(const std::string &line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    keptLines() += line + '\n';
}

const std::string &reportedLines()
{
    return keptLines();
}

} // namespace veldrv
