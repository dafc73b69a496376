// What every calib-cli command shares: parsing, --help, and turning errors into one line on
// standard error with the exit status.
#pragma once

#include "Arguments.h"
#include "CardLock.h"
#include "CardLookup.h"
#include "Cli.h"

#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <utility>

namespace cli {

struct CommandSpec {
    CommandSpec(std::string name, std::string usage, std::set<std::string> valueOptions = {},
                std::set<std::string> flagOptions = {}, std::set<std::string> repeatOptions = {})
        : name(std::move(name)), usage(std::move(usage)), valueOptions(std::move(valueOptions)),
          flagOptions(std::move(flagOptions)), repeatOptions(std::move(repeatOptions))
    {
    }

    std::string name;                    // "auto"
    std::string usage;                   // the text --help shows
    std::set<std::string> valueOptions;  // options that take a value
    std::set<std::string> flagOptions;   // options that stand alone
    std::set<std::string> repeatOptions; // options that take a value and may repeat
};

// Parses args by spec and runs body; --help prints the usage. UsageError gives exit status 2,
// Failure and any other exception 1, each as "PROGRAM NAME: what" on standard error.
int runCommand(const CommandSpec &spec, const std::vector<std::string> &args, Context &context,
               const std::function<int(const Arguments &)> &body);

// A help text, written with the program as "calib-cli", for the program as it was invoked.
std::string withProgramName(const std::string &text, const std::string &program);

// The card at base; UsageError when base is no hexadecimal number, Failure "no card at E000"
// when no card has it. Says first on notices, in one line, when a run on the card was cut off
// and may have left it partly written.
cardmodel::FoundCard requireCard(const std::string &base, std::ostream &notices);
// The card's lock for command ("auto"), taken before anything is written to the card; CardBusy
// names the program that holds it. Without a usable lock folder one line on standard error says
// that the card is not guarded, and the command goes on.
cardmodel::CardLock lockCard(const cardmodel::FoundCard &card, const std::string &command, Context &context);
// A range by its text ("+/-10V") or index ("5"), or UsageError naming the ranges there are.
int requireRange(const std::string &text);

} // namespace cli
