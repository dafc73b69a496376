// calib-cli signatory, approve and reject.
#include "ReviewCommands.h"

#include "CommandSupport.h"
#include "LoginName.h"
#include "Passphrase.h"
#include "PdfSign.h"
#include "RecordsCommands.h"
#include "Review.h"
#include "RecordsUsage.h"
#include "Signatories.h"

#include <charconv>
#include <fstream>
#include <iomanip>
#include <ostream>

namespace cli {
namespace {

// Far beyond a PEM key or certificate chain.
constexpr std::streamsize PemLimit = 1 << 20;
// The help text of reject promises the same 300 characters, so the two change together.
constexpr size_t MaxReason = 300;

// Gives the file's bytes as they are, opened in binary so that no line ending is translated. The
// word passed as what goes into the messages and nowhere else. An empty file comes back as an
// empty string, and judging the content is left to the caller.
std::string readPem(const std::string &path, const std::string &what)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw Failure("cannot read the " + what + " " + path);
    // One byte more than the limit is asked for: a file of exactly 1048576 bytes passes, one of
    // 1048577 or more fills the extra byte and is refused below, and a huge file is never read
    // whole.
    std::string text(static_cast<size_t>(PemLimit) + 1, '\0');
    file.read(text.data(), PemLimit + 1);
    // A file shorter than the buffer ends the read early and sets the stream's fail state, so the
    // count of bytes read is what matters here, not the state. A 1700-byte key leaves 1700
    // characters, without the zero padding.
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > static_cast<size_t>(PemLimit))
        throw Failure(path + " is too large for a " + what);
    return text;
}

// Returns the login unchanged so that a caller can check and initialise in one expression. A
// malformed login is wrong usage rather than a failure.
std::string requireLogin(const std::string &login)
{
    if (const std::string problem = records::loginProblem(login); !problem.empty())
        throw UsageError(login + " is not a login: " + problem);
    return login;
}

// Checks the login, the name and the certificate before the store is opened, so a typing mistake
// or an unreadable file leaves the records untouched. The action word is itself a positional
// argument, hence two are expected and the login is the second.
int addSignatory(const Arguments &arguments, Context &context)
{
    expectPositional(arguments, 2, 2, "LOGIN");
    const std::string login = requireLogin(arguments.positional[1]);
    const std::string name = arguments.required("--name");
    if (const std::string problem = autocal::operatorNameProblem(name); !problem.empty())
        throw UsageError("--name: the name " + problem);
    const std::string certificatePath = arguments.required("--certificate");
    const std::string pem = readPem(certificatePath, "certificate");
    pdfsign::CertificateInfo certificate;
    // The parser's message does not carry the path, so it is put in front here, and the error
    // becomes a Failure: the arguments were well formed, the file's content was not.
    try {
        certificate = pdfsign::certificateInfo(pem);
    } catch (const pdfsign::Error &error) {
        throw Failure(certificatePath + ": " + error.what());
    }
    auto store = openRecords("signatory", context);
    // The PEM and fingerprint stored are those the parser returned, not the raw text of the file.
    // The last two members are handed over empty.
    records::addSignatory(*store, {login, name, certificate.pem, certificate.sha256, {}, {}});
    // A certificate may have no common name; the "of ..." part is then dropped and the sentence
    // goes straight to the fingerprint.
    context.out << name << " (login " << login << ") approves certificates with the certificate "
                << (certificate.commonName.empty() ? std::string() : "of " + certificate.commonName + ", ")
                << "SHA-256 " << certificate.sha256 << ".\n";
    return 0;
}

int listSignatories(const Arguments &arguments, Context &context)
{
    expectPositional(arguments, 1, 1, "");
    auto store = openRecords("signatory", context);
    const std::vector<records::Signatory> all = records::signatories(*store);
    // An empty list is a normal state of a new store, so it prints how to add the first signatory
    // and still exits with 0.
    if (all.empty()) {
        context.out << "The lab has no signatories: add one with calib-cli signatory add LOGIN --name NAME "
                       "--certificate CERT.pem.\n";
        return 0;
    }
    // The widths here and in the loop below must match for the columns to line up. A width applies
    // to the next item alone and is a minimum: a login longer than 16 characters shifts its row
    // instead of being cut.
    context.out << std::left << std::setw(16) << "LOGIN" << ' ' << std::setw(24) << "NAME" << ' ' << std::setw(10)
                << "ADDED" << ' ' << "CERTIFICATE SHA-256\n";
    for (const records::Signatory &signatory : all)
        context.out << std::left << std::setw(16) << signatory.login << ' ' << std::setw(24) << signatory.name << ' '
                    << std::setw(10) << signatory.addedUtc.substr(0, 10) << ' ' << signatory.fingerprint << '\n';
    return 0;
}

// Checks the form of the login here and leaves it to records::removeSignatory to deal with one
// that is not registered. The confirmation is printed after that call has returned.
int removeSignatory(const Arguments &arguments, Context &context)
{
    expectPositional(arguments, 2, 2, "LOGIN");
    const std::string login = requireLogin(arguments.positional[1]);
    auto store = openRecords("signatory", context);
    records::removeSignatory(*store, login);
    context.out << login << " approves no more certificates.\n";
    return 0;
}

// Accepts a text that is a non-negative decimal number from end to end. "3" gives 3; "3x" stops
// before its end, "-1" parses but is negative, and an empty or overflowing text reports an error,
// so these four give nothing.
std::optional<int> descriptorOf(const std::string &text)
{
    int fd = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
    if (error != std::errc() || end != text.data() + text.size() || fd < 0)
        return std::nullopt;
    return fd;
}

// The key file and, for an encrypted key, its passphrase.
records::SigningKey signingKey(const Arguments &arguments)
{
    const std::string path = arguments.required("--key");
    records::SigningKey key{readPem(path, "key"), {}};
    // A key without encryption is returned at once with an empty passphrase: --passphrase-fd is
    // then not even looked at and nothing is asked.
    if (!pdfsign::keyIsEncrypted(key.privateKeyPem))
        return key;
    // The descriptor takes precedence over the terminal, so a script that passes it is never
    // stopped by a prompt.
    if (const auto fdText = arguments.option("--passphrase-fd")) {
        const auto fd = descriptorOf(*fdText);
        if (!fd)
            throw UsageError("--passphrase-fd " + *fdText + " is not a file descriptor");
        key.passphrase = readPassphraseFrom(*fd);
        return key;
    }
    // No value means there was no terminal to ask on, which is different from an empty passphrase
    // typed by the user; that one is passed on as it is.
    const auto typed = askPassphrase("Passphrase of " + path + ": ");
    if (!typed)
        throw Failure(path + " is encrypted and there is no terminal to ask its passphrase on (use --passphrase-fd N)");
    key.passphrase = *typed;
    return key;
}

} // namespace

// The arguments are parsed before the action is known, so one specification serves add, list and
// remove, and the options of add are declared for the whole command. Each handler receives the
// full arguments, the action word included, and counts its positionals accordingly.
int signatoryCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"signatory", usage::signatory, {"--name", "--certificate"}, {}}, args, context,
                      [&](const Arguments &arguments) {
                          const std::string action = arguments.positional.empty() ? "" : arguments.positional[0];
                          if (action == "add")
                              return addSignatory(arguments, context);
                          if (action == "list")
                              return listSignatories(arguments, context);
                          if (action == "remove")
                              return removeSignatory(arguments, context);
                          throw UsageError(action.empty() ? "missing add, list or remove"
                                                          : "unknown action " + action + "; use add, list or remove");
                      });
}

// The approver is the login the command runs under, not an argument. The order is key, store,
// draft, approval: an unreadable key file or a missing passphrase ends the command before the
// store is opened.
int approveCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"approve", usage::approve, {"--key", "--passphrase-fd"}, {}}, args, context,
                      [&](const Arguments &arguments) {
                          expectPositional(arguments, 1, 1, "NUMBER");
                          const records::SigningKey key = signingKey(arguments);
                          auto store = openRecords("approve", context);
                          const records::Draft draft = records::findDraft(*store, arguments.positional[0]);
                          const records::Approval approval = records::approve(*store, draft, autocal::loginName(), key);
                          // The draft has a folder when the run is found in the local history, and
                          // the message then names the PDF in it. Otherwise the approved
                          // certificate exists in the store alone, and the message says how to get
                          // it out.
                          context.out << "Certificate " << draft.number << " approved by " << approval.name << " on "
                                      << approval.timeUtc.substr(0, 10) << " and signed; "
                                      << (draft.folder ? "wrote " + (draft.folder->folder / "certificate.pdf").string() +
                                                             " (the draft is kept as certificate-draft.pdf)"
                                                       : std::string("kept in the records store (calib-cli export "
                                                                     "writes it out)"))
                                      << ".\n";
                          return 0;
                      });
}

// Works like approve but needs no key, as nothing is signed. The reason is mandatory and is
// checked before the store is opened.
int rejectCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"reject", usage::reject, {"--reason"}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 1, "NUMBER");
        const std::string reason = arguments.required("--reason");
        if (const std::string problem = autocal::textProblem(reason, MaxReason, false); !problem.empty())
            throw UsageError("--reason: the text " + problem);
        auto store = openRecords("reject", context);
        const records::Draft draft = records::findDraft(*store, arguments.positional[0]);
        const records::Approval rejection = records::reject(*store, draft, autocal::loginName(), reason);
        context.out << "Certificate " << draft.number << " rejected by " << rejection.name << ": " << reason
                    << "; it stays a draft.\n";
        return 0;
    });
}

} // namespace cli
