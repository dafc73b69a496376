// calib-cli lab: the laboratory's name and address, printed at the top of every certificate, and
// its policy on approving one's own runs, kept in the records store.
#include "CommandSupport.h"
#include "Commands.h"
#include "LabSettings.h"
#include "RecordsCommands.h"
#include "Signatories.h"
#include "Usage.h"

#include <ostream>

namespace cli {
namespace {

// Keeps three cases apart: no option gives nothing, "yes" or "no" gives true or false, and other
// text is a usage error. The comparison is exact, so "Yes" is refused.
std::optional<bool> yesOrNo(const std::optional<std::string> &text)
{
    if (!text)
        return std::nullopt;
    if (*text == "yes" || *text == "no")
        return *text == "yes";
    throw UsageError("--self-approval takes yes or no");
}

// The policy as set now, or as it is; the lab's name goes on without a store.
void selfApproval(const std::optional<bool> &allowed, Context &context)
{
    try {
        auto store = openRecords("lab", context);
        if (allowed)
            records::setSelfApproval(*store, *allowed);
        // Read back from the store even after a change, so the line printed shows what the store
        // holds and not what was asked for.
        const bool now = records::selfApprovalAllowed(*store);
        context.out << "Self-approval: " << (now ? "yes" : "no") << " (a signatory " << (now ? "may" : "may not")
                    << " approve a run made under their own login)\n";
    } catch (const std::exception &error) {
        // A change that was asked for must not fail quietly, so the error goes on to the caller.
        // When the policy was merely to be shown, a note on standard error is enough.
        if (allowed)
            throw;
        context.err << context.program << " lab: self-approval not known: " << error.what() << '\n';
    }
}

} // namespace

int labCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"lab", usage::lab, {"--name", "--address", "--self-approval"}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 0, 0, "");
        // Parsed before anything is loaded or saved, so a misspelt value leaves the name and
        // address as they were.
        const std::optional<bool> allowed = yesOrNo(arguments.option("--self-approval"));
        autocal::Laboratory laboratory = autocal::loadLaboratory();
        const auto name = arguments.option("--name");
        const auto address = arguments.option("--address");
        // The policy alone leaves the lab's name unsaid.
        if (allowed && !name && !address) {
            selfApproval(allowed, context);
            return 0;
        }
        // The loaded laboratory is the starting point, so giving just --name keeps the stored
        // address, and the reverse. The combined result is checked before it is saved.
        if (name || address) {
            if (name)
                laboratory.name = *name;
            if (address)
                laboratory.address = *address;
            if (const std::string problem = autocal::laboratoryProblem(laboratory); !problem.empty())
                throw UsageError(problem);
            autocal::saveLaboratory(laboratory);
        }
        if (laboratory.name.empty() && laboratory.address.empty()) {
            context.out << "No laboratory set: certificates say \"Laboratory not set\". Set it with calib-cli lab "
                           "--name NAME --address ADDRESS.\n";
        } else {
            context.out << "Laboratory: " << laboratory.name << '\n';
            std::string indented = laboratory.address;
            // Indents the lines after the first by ten blanks, the width of "Address:  ", so
            // "A\nB" prints B right under A. The search resumes after the line break just handled;
            // starting at it again would never end.
            for (size_t at = indented.find('\n'); at != std::string::npos; at = indented.find('\n', at + 1))
                indented.insert(at + 1, "          ");
            context.out << "Address:  " << indented << '\n';
        }
        selfApproval(allowed, context);
        return 0;
    });
}

} // namespace cli
