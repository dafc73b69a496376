// Before a command writes a whole calibration block over the card's: every register that
// changes, old and new, and the operator's yes.
#pragma once

#include "CalRegisters.h"
#include "Cli.h"

#include <string>

namespace cli {

enum class WriteAnswer {
    NothingToWrite, // the card holds the block already
    No,             // the operator declined; nothing written
    Yes,
};

// Lists on context.out what writing wanted over current changes ("2 changes (now -> loaded):"
// with label "loaded"), then asks on context.in unless yes; says when there is nothing to write
// and when nothing was written. Without yes and with no one to ask (context.interactive false)
// throws UsageError saying to add --yes; verb names the command's action ("load").
WriteAnswer confirmChanges(const CalImage &current, const CalImage &wanted, const std::string &label,
                           const std::string &verb, bool yes, Context &context);

} // namespace cli
