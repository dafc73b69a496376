// The help texts of calib-cli's commands of the certificates' review.
#pragma once

#include "RecordsUsage.h"

namespace cli::usage {

// Shown for all three actions, as signatoryCommand has a single specification. The closing macro
// is pasted on by the joining of adjacent string literals, so it has to stay a literal and cannot
// become a constant or a function.
inline constexpr const char *signatory =
    "Usage: calib-cli signatory add LOGIN --name NAME --certificate CERT.pem\n"
    "       calib-cli signatory list\n"
    "       calib-cli signatory remove LOGIN\n"
    "\n"
    "Keeps the lab's signatories in the records store: the people who approve\n"
    "certificates, each by the login they work under and the X.509 certificate\n"
    "(PEM) of the key they sign with. NAME (up to 64 characters) is how the\n"
    "certificates they approve name them. Adding a login again replaces its name\n"
    "and certificate; removing it stops its approvals from then on. Every change\n"
    "is a row of its own in the store. On PostgreSQL only the store's owner may\n"
    "add or remove signatories.\n"
    "\n" KORDEL_RECORDS_STORE_TEXT;

// The two spellings of a certificate in the text name the same one: E800:12 is the event part of
// 48F0-E800-000012-20261216T070102Z, with the zero padding dropped. The long form is broken after
// its last hyphen to fit the line width, so the two halves belong together. What is said of the
// passphrase follows signingKey in ReviewCommands.cpp: the descriptor if given, else the terminal.
inline constexpr const char *approve =
    "Usage: calib-cli approve NUMBER --key KEY.pem [--passphrase-fd N]\n"
    "\n"
    "Approves the certificate NUMBER (as printed on it, 48F0-E800-000012-\n"
    "20261216T070102Z, or its event, E800:12) under your login, which must be a\n"
    "signatory's ('calib-cli signatory list'). The key must belong to the\n"
    "certificate registered for your login; an encrypted key's passphrase is\n"
    "asked on the terminal without echo, or read as the first line from file\n"
    "descriptor N (--passphrase-fd, for scripts). The run's own operator may not\n"
    "approve it unless the lab allows it ('calib-cli lab --self-approval yes').\n"
    "\n"
    "The certificate is painted again from the store's record without its\n"
    "draft marks, \"Approved by NAME on DATE\", signed with your key as a PDF\n"
    "signature (any PDF reader shows it) and appended to the store. When your\n"
    "history holds the run, its folder gets the approved certificate.pdf, the\n"
    "draft kept beside it as certificate-draft.pdf; a record.json there that\n"
    "differs from the store's is refused. A certificate is approved once.\n"
    "\n" KORDEL_RECORDS_STORE_TEXT;

// The limit of 300 characters restates MaxReason in ReviewCommands.cpp, where it is enforced;
// changing one means changing the other. The sentence that the certificate stays a draft is
// repeated by rejectCommand's own message after a rejection.
inline constexpr const char *reject =
    "Usage: calib-cli reject NUMBER --reason TEXT\n"
    "\n"
    "Records in the store that you, a signatory, refuse the certificate NUMBER\n"
    "(or its event, E800:12) and why, up to 300 characters. The certificate\n"
    "stays a draft; 'calib-cli history' shows it rejected. It may still be\n"
    "approved later.\n"
    "\n" KORDEL_RECORDS_STORE_TEXT;

} // namespace cli::usage
