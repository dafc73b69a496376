// calib-cli lab: the laboratory's name and address, printed at the top of every certificate.
#include "CommandSupport.h"
#include "Commands.h"
#include "LabSettings.h"
#include "Usage.h"

#include <ostream>

namespace cli {

int labCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"lab", usage::lab, {"--name", "--address"}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 0, 0, "");
        autocal::Laboratory laboratory = autocal::loadLaboratory();
        const auto name = arguments.option("--name");
        const auto address = arguments.option("--address");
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
            return 0;
        }
        context.out << "Laboratory: " << laboratory.name << '\n';
        std::string indented = laboratory.address;
        for (size_t at = indented.find('\n'); at != std::string::npos; at = indented.find('\n', at + 1))
            indented.insert(at + 1, "          ");
        context.out << "Address:  " << indented << '\n';
        return 0;
    });
}

} // namespace cli
