// The help texts of calib-cli's commands on the records store, the certificates' review among them.
#pragma once

namespace cli::usage {

// What every command on the store says about where it is and what it does first.
#define KORDEL_RECORDS_STORE_TEXT                                                                                    \
    "The records store is where KORDEL_RECORDS or records/location in\n"                                            \
    "~/.config/Kordel/calib.conf says, else ~/.local/share/kordel-cards/\n"                                         \
    "records.sqlite. The history folders not imported yet are imported first.\n"                                    \
    "A store that cannot be reached is named in one line; exit status 1.\n"

// The limits on a tag keep the other commands' arguments unambiguous: E800 reads as a base,
// bench-2/E800 as a card of another station and E800:12 as an event, so a tag may not look like a
// number in hexadecimal or hold ':' or '/'. --move and --yes answer two different questions, and
// tagCommand passes them on separately: --yes alone does not take a tag from another card.
inline constexpr const char *tag = "Usage: calib-cli tag BASE ASSET-TAG [--move] [--yes]\n"
                                   "\n"
                                   "Gives the card at BASE on this station the asset tag ASSET-TAG: 1 to 32\n"
                                   "printable ASCII characters without spaces, ':' or '/', not a hexadecimal\n"
                                   "number. A card keeps its newest tag; every tag ever given stays recorded.\n"
                                   "\n"
                                   "A card that has another tag keeps it unless you say yes when asked;\n"
                                   "--yes replaces it without asking (needed without a terminal).\n"
                                   "\n"
                                   "A tag that is on another card is moved only when you say yes when asked,\n"
                                   "naming that card; --move moves it without asking. Move it when that card\n"
                                   "was moved here (another slot or machine): the asset keeps the history of\n"
                                   "every card key the tag has been on.\n"
                                   "\n" KORDEL_RECORDS_STORE_TEXT;

// The forms and the limit of 10 years are also in the message intervalCommand gives for an
// interval it cannot read, so change both together. As an example of the rule, a last full
// traceable pass on 2026-12-16 with an interval of 6m makes the card due on 2027-06-16; a partial
// pass in between leaves that date alone.
inline constexpr const char *interval = "Usage: calib-cli interval ASSET [INTERVAL]\n"
                                        "\n"
                                        "Shows or sets the calibration interval of ASSET: 90d, 6m, 12m, 1y (days,\n"
                                        "months or years, at most 10 years). The default is 12m. The card is due\n"
                                        "the interval after its last full traceable pass.\n"
                                        "\n"
                                        "ASSET is an asset tag, or a card's base on this station (E800), or\n"
                                        "STATION/BASE for a card of another station (bench-2/E800).\n"
                                        "\n" KORDEL_RECORDS_STORE_TEXT;

// The words in brackets are those dueCommand prints, FROM PASS as a heading and OVERDUE as a
// state, so they must change with it. --within also keeps the cards that have no due date, because
// those count as due now. In the JSON such a card has null for due, not the word "now" of the
// printed list.
inline constexpr const char *due = "Usage: calib-cli due [--within TIME] [--json]\n"
                                   "\n"
                                   "Lists the cards of every station in the records store by the date they\n"
                                   "are due: their last full traceable pass (a calibration or verification\n"
                                   "of every channel with a registered, in-date reference meter) plus their\n"
                                   "interval; partial or untraceable passes do not count. Cards never\n"
                                   "calibrated come first (due now), then the overdue ones (OVERDUE). Each\n"
                                   "line has the date of the pass the due date comes from (FROM PASS), the\n"
                                   "asset tag, model, base, the newest recorded verdict with its date\n"
                                   "(marked partial or not traceable where so), and the station.\n"
                                   "\n"
                                   "  --within TIME  only the cards due within TIME from today (30d, 3m, 1y),\n"
                                   "                 overdue ones included\n"
                                   "  --json         the list as a JSON array, dates in UTC\n"
                                   "\n" KORDEL_RECORDS_STORE_TEXT;

// --range stands without brackets because it is required: errors on different ranges have
// different limits and cannot share one table. The two outputs differ by a factor of 1000, which
// matters when they are compared: an error printed as 1.2 mV is 0.0012 in the JSON, and 20 uA is
// 0.02 mA.
inline constexpr const char *drift = "Usage: calib-cli drift ASSET --range RANGE [--json]\n"
                                     "\n"
                                     "Prints each channel's as-found errors at minimum and full scale over the\n"
                                     "recorded calibrations and verifications of ASSET on RANGE, oldest first,\n"
                                     "against each run's test limit (in mV, or uA on 4-20mA; * beyond the\n"
                                     "limit). --json gives the same in V (or mA).\n"
                                     "\n"
                                     "ASSET is an asset tag, a base on this station (E800) or STATION/BASE.\n"
                                     "\n" KORDEL_RECORDS_STORE_TEXT;

// Exit status 1 covers both findings and a store that failed, so a script has to read the output
// to tell them apart: auditCommand ends with a line begun by "Audit:" once the check has run. The
// settle hashes are listed only with ASSET, and are there to be held against the hash on a printed
// certificate.
inline constexpr const char *audit = "Usage: calib-cli audit [ASSET]\n"
                                     "\n"
                                     "Checks the hash chain of every card in the records store (or those of\n"
                                     "ASSET) and names every event whose rows were changed, inserted or\n"
                                     "removed behind the programs' back, one line each. With ASSET it first\n"
                                     "lists each of its events with the SHA-256 of its settle row, the hash\n"
                                     "the event's certificate prints.\n"
                                     "\n"
                                     "Exit status: 0 every chain holds, 1 findings (or the store failed),\n"
                                     "2 wrong usage.\n"
                                     "\n" KORDEL_RECORDS_STORE_TEXT;

// This text leaves out the shared paragraph on the store and so ends with its own line break. The
// grant sets what ROLE has and does not add to it: running it again with --read-only for a role
// that could append rows takes that right away, and a station working under that role could then
// record nothing more.
inline constexpr const char *store = "Usage: calib-cli store grant ROLE [--read-only]\n"
                                     "\n"
                                     "Gives the PostgreSQL role ROLE what a station needs of the records store\n"
                                     "and nothing more: it may read every table, append rows and take the next\n"
                                     "values of the store's sequences. No role may change or remove a row.\n"
                                     "With --read-only ROLE may only read (an office, a web view). Whatever\n"
                                     "else ROLE had on the store's tables is taken back.\n"
                                     "\n"
                                     "Run it with the connection of the store's owner, the role that made its\n"
                                     "tables: KORDEL_RECORDS=postgresql://owner@server/lab calib-cli store\n"
                                     "grant bench1. The role must exist on the server (CREATE ROLE bench1\n"
                                     "LOGIN). A store in an SQLite file has no roles: its file's permissions\n"
                                     "say who may use it.\n";

// Called exportEvent because export is a reserved word in C++; the command itself is still
// "export". In the sample folder name, 000012 is the event's number, followed by its time in UTC
// and its kind. ASSET-TAG:12 follows the tag: after the tag has moved, it means event 12 of the
// new card, and the old card's events have to be named by base or by STATION/BASE.
inline constexpr const char *exportEvent = "Usage: calib-cli export EVENT FOLDER\n"
                                           "\n"
                                           "Writes the event as a folder of the calibration history's form into\n"
                                           "FOLDER (000012-20261216T070102Z-auto with as-found.bin, as-left.bin,\n"
                                           "record.json, certificate.pdf), never over an existing one. An\n"
                                           "approved certificate is certificate.pdf, its draft beside it as\n"
                                           "certificate-draft.pdf.\n"
                                           "\n"
                                           "EVENT is CARD:N, event N of a card: E800:12 (this station),\n"
                                           "bench-2/E800:12 (another station) or ASSET-TAG:12 (the card the tag is\n"
                                           "on now), as 'calib-cli drift' and 'calib-cli audit' name events.\n"
                                           "\n" KORDEL_RECORDS_STORE_TEXT;

// Changes are appended and not written over, in keeping with a store in which no role may change
// or remove a row. Replacing a certificate or removing a login therefore adds a newer row, and the
// earlier ones stay as the record of who could sign when. The login is what ties a signatory to
// approve, which looks for the one the caller works under.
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

// The two ways to name a certificate lead to the same event: in 48F0-E800-000012-20261216T070102Z,
// E800 is the base and 000012 the event, hence E800:12. The passphrase is taken from the terminal
// or a file descriptor and not as an argument, since arguments can be seen in the system's process
// list. An approval is final, unlike a rejection, so there is no option here to repeat or replace
// one.
inline constexpr const char *approve =
    "Usage: calib-cli approve NUMBER --key KEY.pem [--passphrase-fd N]\n"
    "\n"
    "Approves the certificate NUMBER (as printed on it, 48F0-E800-000012-\n"
    "20261216T070102Z, or its event, E800:12) under your login, which must be a\n"
    "signatory's ('calib-cli signatory list'). The key must belong to the\n"
    "certificate registered for your login; an encrypted key's passphrase is\n"
    "asked on the terminal without echo, or read as the first line from file\n"
    "descriptor N (--passphrase-fd, for scripts). The run's own operator may\n"
    "not approve it unless the lab allows it\n"
    "('calib-cli lab --self-approval yes').\n"
    "\n"
    "The certificate is painted again from the store's record without its\n"
    "draft marks, \"Approved by NAME on DATE\", signed with your key as a PDF\n"
    "signature (any PDF reader shows it) and appended to the store. When your\n"
    "history holds the run, its folder gets the approved certificate.pdf, the\n"
    "draft kept beside it as certificate-draft.pdf; a record.json there that\n"
    "differs from the store's is refused. A certificate is approved once.\n"
    "\n" KORDEL_RECORDS_STORE_TEXT;

// --reason has no brackets because a rejection without a reason is not accepted. It does not close
// the matter: the certificate remains a draft that check still calls genuine, and a later approve
// can go through. Only the approval is limited to once.
inline constexpr const char *reject =
    "Usage: calib-cli reject NUMBER --reason TEXT\n"
    "\n"
    "Records in the store that you, a signatory, refuse the certificate NUMBER\n"
    "(or its event, E800:12) and why, up to 300 characters. The certificate\n"
    "stays a draft; 'calib-cli history' shows it rejected. It may still be\n"
    "approved later.\n"
    "\n" KORDEL_RECORDS_STORE_TEXT;

// There are three answers but only two exit statuses for them: a genuine draft gives 0 just as an
// approved certificate does. A script that needs an approved one has to read the line as well.
// Status 1 does not prove a forgery either, as a file or store that could not be read gives it
// too.
inline constexpr const char *check =
    "Usage: calib-cli check FILE.pdf\n"
    "\n"
    "Says whether a certificate is genuine, in one line:\n"
    "  genuine and approved by NAME on DATE\n"
    "                its signature holds over every byte, its record is the\n"
    "                store's and the store records that approval, with the\n"
    "                certificate NAME is registered with;\n"
    "  genuine draft   its record is the store's and it is the certificate the\n"
    "                store keeps (or a copy 'calib-cli report' rendered from\n"
    "                that record); not approved;\n"
    "  not genuine: WHY  record differs from the store's, signature broken,\n"
    "                unknown number, signed by someone not registered, or the\n"
    "                pages differ from the certificate the store keeps.\n"
    "The certificate's number and the SHA-256 of the record.json it was\n"
    "rendered from are read from the PDF's document information\n"
    "(CertificateNumber and RecordSHA256, as 'pdfinfo -custom' shows them).\n"
    "\n"
    "Exit status: 0 genuine (approved or draft), 1 not genuine (or the file or\n"
    "the store could not be read), 2 wrong usage.\n"
    "\n" KORDEL_RECORDS_STORE_TEXT;

// The order of the sources matters after a rename: while KORDEL_STATION is set it still wins over
// the name kept in calib.conf. Tags decide what moves along. If bench-2 becomes bench-3, a tagged
// card at E800 keeps its history under its tag, while the history of an untagged one is found only
// as bench-2/E800, so a card whose history should follow needs its tag before the rename.
inline constexpr const char *station = "Usage: calib-cli station\n"
                                       "       calib-cli station rename NEW\n"
                                       "\n"
                                       "Shows this station's name in the records store and where it comes from:\n"
                                       "KORDEL_STATION when set, else the name given by 'station rename', else the\n"
                                       "host name. A name is printable UTF-8 text of at most 64 characters.\n"
                                       "What the station imported of its history is kept under its machine\n"
                                       "(/etc/machine-id), user and history folder, so a new name imports\n"
                                       "nothing twice.\n"
                                       "\n"
                                       "rename NEW records in the store that this station is NEW from now on,\n"
                                       "keeps NEW in ~/.config/Kordel/calib.conf, and carries the asset tags of\n"
                                       "its cards over to them under NEW, so each asset keeps its history.\n"
                                       "Untagged cards keep theirs under the old name (OLD/E800).\n"
                                       "\n" KORDEL_RECORDS_STORE_TEXT;

#undef KORDEL_RECORDS_STORE_TEXT

} // namespace cli::usage
