/*
 * Adds, lists, shows and removes the reference meters of a registry file. standardsCommand picks
 * the handler by the first argument and passes on the rest, and each handler runs its work inside
 * runCommand with its own set of options. Listing and showing read the registry and judge due
 * dates against the local day. Adding and removing hand changeStandards a function that edits the
 * list in place, and confirm once it has returned. Wrong input is thrown as UsageError, a meter
 * that cannot be found as Failure.
 */
#include "StandardsCommands.h"

#include "CommandSupport.h"
#include "StandardsFile.h"
#include "StandardsUsage.h"

#include <iomanip>
#include <ostream>

namespace cli {
namespace {

// The registry's own faults are failures; what was typed wrongly is wrong usage.
autocal::Standard typedStandard(const Arguments &arguments)
{
    // The fields are collected as typed and converted together by makeStandard, so the rules for
    // dates and accuracies stay in one place.
    autocal::StandardText text;
    text.serial = arguments.required("--serial");
    text.certificate = arguments.required("--certificate");
    text.calibrated = arguments.required("--calibrated");
    text.due = arguments.required("--due");
    // --accuracy may be given several times, so it arrives among the repeated options. When it is
    // absent the list stays empty, and makeStandard decides what that means.
    if (const auto found = arguments.repeated.find("--accuracy"); found != arguments.repeated.end())
        text.accuracy = found->second;
    try {
        return autocal::makeStandard(text);
    } catch (const autocal::StandardError &error) {
        throw UsageError(error.what());
    }
}

// The due day itself still counts as in date: a meter due on 2026-03-01 is in date on that day and
// overdue from 2026-03-02.
std::string status(const autocal::Standard &standard, const autocal::Date &today)
{
    return standard.due < today ? "overdue" : "in date";
}

// The entry is built and checked in full before changeStandards is called, so a mistyped date or
// accuracy never reaches the registry. --accuracy is declared apart from the other options because
// it may repeat.
int add(const std::vector<std::string> &args, Context &context)
{
    const CommandSpec spec{"standards add", usage::standards, {"--serial", "--certificate", "--calibrated", "--due"},
                           {}, {"--accuracy"}};
    return runCommand(spec, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 0, 0, "");
        const autocal::Standard standard = typedStandard(arguments);
        autocal::changeStandards([&](std::vector<autocal::Standard> &standards) {
            autocal::addStandard(standards, standard);
        });
        context.out << "Registered the reference meter SN " << standard.serial << ", due for calibration on "
                    << autocal::dateText(standard.due) << ".\n";
        return 0;
    });
}

int list(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"standards list", usage::standards, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 0, 0, "");
        const auto standards = autocal::readStandards();
        // An empty registry is not an error: the message names the file where the meters would be
        // kept, and the exit status is 0.
        if (standards.empty()) {
            context.out << "No reference meters registered (kept in " << autocal::standardsFile().string()
                        << ").\n";
            return 0;
        }
        // Taken once for the whole table, so that rows are judged against the same day even if
        // midnight passes while they are printed.
        const autocal::Date today = autocal::localToday();
        // The header and the meters go through the same function, which keeps their column widths
        // equal. The state comes last and has no width, so lines carry no trailing padding.
        auto row = [&](const std::string &serial, const std::string &certificate, const std::string &calibrated,
                       const std::string &due, const std::string &state) {
            context.out << std::left << std::setw(16) << serial << "  " << std::setw(16) << certificate << "  "
                        << std::setw(10) << calibrated << "  " << std::setw(10) << due << "  " << state << '\n';
        };
        row("SERIAL", "CERTIFICATE", "CALIBRATED", "DUE", "STATUS");
        for (const auto &standard : standards)
            row(standard.serial, standard.certificate, autocal::dateText(standard.calibrated),
                autocal::dateText(standard.due), status(standard, today));
        return 0;
    });
}

int show(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"standards show", usage::standards, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 1, "SERIAL");
        const auto standards = autocal::readStandards();
        // The pointer leads into the list read on the line above, so that list has to outlive it
        // and must not be changed meanwhile. Null means the serial is not registered.
        const autocal::Standard *standard = autocal::findStandard(standards, arguments.positional[0]);
        if (!standard)
            throw Failure("no reference meter with serial " + arguments.positional[0] + " is registered");
        context.out << "Serial:       " << standard->serial << '\n'
                    << "Certificate:  " << standard->certificate << '\n'
                    << "Calibrated:   " << autocal::dateText(standard->calibrated) << '\n'
                    << "Due:          " << autocal::dateText(standard->due) << " ("
                    << status(*standard, autocal::localToday()) << ")\n"
                    << "Accuracy:    ";
        // Printed in the form add accepts, so an entry can be copied into a new command. Each item
        // brings its own leading space; the label above is therefore one character shorter than
        // the others, 13 instead of 14, and the values still line up.
        for (const auto &accuracy : standard->accuracy)
            context.out << " --accuracy " << autocal::accuracyText(accuracy);
        context.out << '\n';
        return 0;
    });
}

// Takes the serial as an option, unlike show, which takes it as a positional argument.
int remove(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"standards remove", usage::standards, {"--serial"}, {}}, args, context,
                      [&](const Arguments &arguments) {
                          expectPositional(arguments, 0, 0, "");
                          const std::string serial = arguments.required("--serial");
                          autocal::changeStandards([&](std::vector<autocal::Standard> &standards) {
                              // Translated inside the function handed over, so that the error
                              // leaving changeStandards is already a Failure: the serial was typed
                              // in a valid form but the registry could not remove it.
                              try {
                                  autocal::removeStandard(standards, serial);
                              } catch (const autocal::StandardError &error) {
                                  throw Failure(error.what());
                              }
                          });
                          context.out << "Removed the reference meter SN " << serial << ".\n";
                          return 0;
                      });
}

} // namespace

int standardsCommand(const std::vector<std::string> &args, Context &context)
{
    using Action = int (*)(const std::vector<std::string> &, Context &);
    // A new action needs an entry here, and its name in the two messages at the end of this
    // function and in the help text.
    static const std::pair<const char *, Action> actions[] = {
        {"add", add}, {"list", list}, {"show", show}, {"remove", remove}};
    const std::string action = args.empty() ? std::string() : args.front();
    // A match proves that there is a first argument, since a missing one gives an empty action
    // that equals none of the names. Stepping past the first element is therefore valid.
    for (const auto &[name, run] : actions) {
        if (action == name)
            return run({args.begin() + 1, args.end()}, context);
    }
    // --help alone, or a missing or unknown action.
    return runCommand({"standards", usage::standards, {}, {}}, args, context, [&](const Arguments &) -> int {
        // Thrown from within the body given to runCommand, so that it is reported like any other
        // wrong usage. The return type is spelled out because a body that only throws would
        // otherwise be deduced as void.
        throw UsageError(action.empty() ? "missing add, list, show or remove"
                                        : "unknown action " + action + " (add, list, show or remove)");
    });
}

} // namespace cli
