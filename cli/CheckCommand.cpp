// calib-cli check: whether a certificate PDF is genuine.
#include "CertificateCheck.h"
#include "CommandSupport.h"
#include "RecordsCommands.h"
#include "RecordsUsage.h"
#include "Store.h"

#include <fstream>
#include <ostream>
#include <iterator>

namespace cli {
namespace {

// Binary mode keeps the bytes as they are on disk; line-end translation would upset the signature
// check and the comparison with the stored certificate.
std::string fileBytes(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Failure("Cannot open file " + file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int checkCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"check", usage::check}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 1, "FILE.pdf");
        const std::string file = arguments.positional[0];
        // Read before the store is opened, so a mistyped path fails without touching it.
        const std::string pdf = fileBytes(file);
        const auto store = openRecords("check", context);
        const CheckResult result = checkCertificate(pdf, *store);
        context.out << file << ": " << result.sentence << '\n';
        // A certificate that is not genuine gives 1, the same status as a failure; the printed
        // sentence tells them apart.
        return result.genuine ? 0 : 1;
    });
}

} // namespace cli
