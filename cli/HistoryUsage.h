// The help texts of calib-cli's history, restore and report commands.
#pragma once

namespace cli::usage {

// The three phrases quoted for the verdict column are literals in recordSummary, so a change to
// one has to be made in both places. The raw string starts right after its opening parenthesis and
// keeps its line breaks, which puts "Usage:" on the first line and ends the text with a line
// break.
inline constexpr const char *history = R"(Usage: calib-cli history BASE

Lists the card's calibration history, newest first: when (UTC), what happened
(auto: an automatic calibration, verify: a verification, load: an image file
loaded, restore: an earlier block brought back), the range and the verdict of
calibrations and verifications, and the folder that keeps the blocks, the
record and the certificate. Give that folder to 'calib-cli restore' or
'calib-cli report'. Events are listed in the order they happened,
whatever the clock said. The verdict column says "interrupted" for a run that
was cut off (killed, power lost) while it could write the card, "running" for
one still going and "record missing" for a run whose record could not be
written.
Events another user made (for example with sudo) carry a note; anything in the
history that is a link, or that others could change, is left out with a line
on standard error.
)";

// The flags named here have to match the set restoreCommand hands to runCommand. --last stands in
// the place of FILE or FOLDER, and restoreCommand then expects BASE as the one positional
// argument. FILE and FOLDER are told apart by namedSource, which tests whether the name is a
// directory.
inline constexpr const char *restore = R"(Usage: calib-cli restore BASE (FILE | FOLDER | --last) [--yes]
                         [--from-other-card]

Brings an earlier calibration block back onto the card:
  FILE     a calibration image file (the first 256 bytes are used), for
           example one saved with 'calib-cli save' or an as-found.bin
           from the history
  FOLDER   an event's folder from 'calib-cli history': the block that
           event left (as-left.bin), or the block it found when it left none
  --last   undoes the newest change: the block the card held before the newest
           event in its history that changed it (a calibration, a load or a
           restore, or a run that was interrupted); events that changed
           nothing are passed over, and so is an event whose block is
           damaged, with a line naming it
  --from-other-card  allows FOLDER to be an event of another card (another
           device or another base): its trims were made for other hardware

Shows every trim and range register that will change, old and new, and asks
before writing; --yes writes without asking (needed without a terminal). The
block the card holds now is kept in its history first, so a restore can be
undone with another 'calib-cli restore BASE --last'.
)";

// The naming of copies described here is done by copyPath, and the two file names that are not
// replaced are those isIssuedCertificate tests, so this text has to follow both. The word-for-word
// comparison is made on hashes of the record's text in requireStoresRecord.
inline constexpr const char *report = R"(Usage: calib-cli report RECORD [-o FILE]

Renders the certificate of a recorded calibration or verification again from its
record: RECORD is a record.json or the event's folder that holds it. Every page
of what it renders says "Copy of certificate N rendered on DATE".

Only a record the records store holds, word for word, is rendered: a
record.json that differs from the store's is refused, and so is any record
when the store cannot be reached ('calib-cli export' writes an event as
the store holds it).

Writes certificate-copy-DATE.pdf beside the record (certificate-copy-DATE-2.pdf
and so on when that exists), or FILE with -o. The issued certificate.pdf (and
certificate-draft.pdf) of an event is never replaced.
)";

} // namespace cli::usage
