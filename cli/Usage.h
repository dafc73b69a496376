// The help texts of calib-cli and its commands.
#pragma once

namespace cli::usage {

// Each text here is a raw string literal, printed as laid out: it starts right after the opening
// parenthesis, so no blank line comes first, and its last line already ends with a line feed.
// Lines stand at the left margin because any indentation would be printed too, and a closing
// parenthesis directly followed by a double quote would end the literal early. In the command
// table a name is padded to 12 characters, so a longer one would push its description out of the
// column.
inline constexpr const char *program = R"(Usage: calib-cli COMMAND [ARGUMENTS]

Calibrates the analog outputs of Kordel cards with a bench multimeter, and reads
and writes the cards' calibration registers, without a display.

Commands:
  list        The cards, as the calibration window lists them.
  ranges      Show or set the channels' range registers.
  save        Save a card's 256-byte calibration block to a file.
  load        Load a calibration block from a file onto a card.
  auto        Calibrate one range of a card automatically with a meter.
  verify      Measure a card's outputs at its stored trims; writes nothing.
  meters      The LAN and USB meters that answer.
  history     A card's calibration history.
  restore     Bring back an earlier calibration block of a card.
  report      Render the certificate of a recorded run again.
  standards   The lab's reference meters and their calibration due dates.
  lab         The laboratory's name and address on the certificates.
  signatory   The lab's signatories, who approve certificates.
  approve     Approve a certificate and sign it with your key.
  reject      Refuse a certificate; it stays a draft.
  tag         Give a card its asset tag in the records store.
  interval    Show or set a card's calibration interval.
  due         The cards of every station by the date they are due.
  drift       A card's as-found errors over its recorded runs.
  audit       Check that no record in the store was changed afterwards.
  export      Write an event of the store as a history folder.
  check       Say whether a certificate PDF is genuine.
  store       Give a station's PostgreSQL role its access to the store.
  station     This station's name in the records store; rename it.

'calib-cli COMMAND --help' explains a command, and
'calib-cli --version' shows the version. BASE is either base of a card
in hexadecimal, as 'calib-cli list' shows them (E800 or E400).

Exit status: 0 done (for auto: every channel passed), 1 failed, 2 wrong usage.
)";

// The two bases in the first field are what other commands take as BASE, so a line of this list is
// enough to address a card. An unreachable store costs only the due dates: the reason goes to
// standard error, which keeps standard output at one line per card for a script that reads it.
inline constexpr const char *list = R"(Usage: calib-cli list

Lists the supported cards, one a line, as the calibration window lists them
(BASE: card base:calibration base:channels), followed by the model name, the
card's asset tag when it has one and the date it is due for calibration
from the records store ('calib-cli due'). When the store cannot be
reached, the cards are listed without due dates and one line on standard
error says why.
)";

// The index counts from 0 in the order the names are given, so 2 means 0-10V, 5 means +/-10V and 6
// means 4-20mA. A plain argument applies to the whole card, while one with an equals sign applies
// to a single channel: "ranges E800 3=5" puts channel 3 on +/-10V. The ± sign is not ASCII, so the
// encoding of this file decides what the terminal shows.
inline constexpr const char *ranges = R"(Usage: calib-cli ranges BASE [RANGE | CH=RANGE ...]

Without more arguments, shows the range register of every channel of the card.
With RANGE, sets every channel to that range; with CH=RANGE, sets channel CH
(from 0) to RANGE; several CH=RANGE may follow one another.

RANGE is 0-5V, 0-2.5V, 0-10V, +/-5V, +/-2.5V, +/-10V or 4-20mA, or its index
0 to 6 in that order; the bipolar ranges may be written with ± too (±10V).
Set the card's range switches to match (see the range-switch diagram in the
calibration window).
)";

// The file holds the bare 256 bytes, the size that load demands, so what save wrote can be loaded
// again. Because the old file gives way only to a complete new one, a save that fails half way
// must leave the earlier image readable; keep that promise when the writing changes.
inline constexpr const char *save = R"(Usage: calib-cli save BASE FILE

Saves the card's 256-byte calibration block (trims and range registers) to FILE,
the same raw image the calibration window's "Save All..." writes. An existing
FILE is replaced only once the new one is complete.
)";

// Only the length decides whether a file is refused: 255 bytes are too few, while of a 300-byte
// file the last 44 are ignored. Without a terminal nobody can answer the question, hence --yes
// there. The undo named here depends on the order: the old block has to be in the history before
// the first byte is written.
inline constexpr const char *load = R"(Usage: calib-cli load BASE FILE [--yes]

Writes the first 256 bytes of FILE onto the card's calibration block, as the
calibration window's "Load All..." does. A file shorter than 256 bytes is
refused.

Shows every trim and range register that will change, old and new, and asks
before writing; --yes writes without asking (needed without a terminal). The
block the card held before is kept in its calibration history first, so
'calib-cli restore BASE --last' undoes the load.
)";

// Named autoCalibration because auto is a C++ keyword; the command itself is still "auto". With a
// limit of 5 mV and U of 1 mV, an error of 4 mV passes, 6 mV is still indeterminate and anything
// above 6 mV fails. With --scanner, card channel 0 is read on scanner channel 101 and channel 7 on
// 108. The exit status after a signal is made in main: SIGINT, number 2, gives 130 and SIGTERM,
// number 15, gives 143. The four signals named in the text are the ones main installs its handler
// for, so change both together.
inline constexpr const char *autoCalibration = R"(Usage: calib-cli auto BASE --meter RESOURCE --range RANGE [options]

Calibrates RANGE on the card's channels with the meter: sets the range
registers, measures each channel as found, finds the minimum-scale and
full-scale trims from a few readings, stores them, and measures each channel as
left. Each error carries its expanded uncertainty U (k = 2) and is judged
against the range's test limit by guarded acceptance: pass when |error| <=
limit - U, fail when |error| > limit + U, indeterminate between. Unless every
channel passes, the card's calibration block is put back as found.

Options:
  --meter RESOURCE   the meter: TCPIP::host[::port]::SOCKET, TCPIP::host::INSTR,
                     /dev/usbtmcN, ASRL/dev/ttyUSB0::INSTR, or manual (you type
                     each reading off the meter)
  --baud N           serial speed for ASRL resources (default 9600)
  --range RANGE      0-5V, 0-2.5V, 0-10V, +/-5V, +/-2.5V, +/-10V, 4-20mA or 0-6
  --channels LIST    channels to calibrate, e.g. 0-7,9 (default: all)
  --limit VALUE      the test limit for this run, +/- VALUE in the range's unit
                     (V, or mA on 4-20mA); default: the lab's limits file
                     (~/.config/Kordel/limits.conf), else one trim step
  --nplc N           integration time in power-line cycles, 0.001 to 100
                     (default 1); the meter may round it to a value it has
  --points N         judge each channel at N points evenly spaced from
                     minimum to full scale, 2 to 11 (default 2: the ends
                     only; 5: 0, 25, 50, 75 and 100 %); the trims are set at
                     the ends, the points between only judge
  --scanner          the meter has a scanner: card channel k is on scanner
                     channel 101+k; without it you are asked to move the probe
  --operator NAME    who calibrates, for the record, up to 64 characters
                     (default: your login name)
  --allow-overdue    use a reference meter past its calibration due date; the
                     certificate says "calibration overdue"
  --temperature C    ambient temperature in degrees Celsius, -20 to 60, for the
                     certificate (23.5 or 23,5); without it: "not recorded"
  --humidity PERCENT ambient relative humidity, 0 to 100, likewise
  --json             print the run as its record.json holds it (see the README,
                     "Records") instead of the table

The meter is found among the lab's reference meters
('calib-cli standards') by the serial number in its *IDN? answer; the
certificate names its calibration certificate and due date, or says that the
results are not traceable when it is not registered. A registered meter past
its due date stops the run before anything is written, unless --allow-overdue.

Before the first write, the block as found is kept in the card's calibration
history; after a pass, the block as left and a record with its certificate,
a draft until a signatory of the lab approves it ('calib-cli approve').
Ctrl+C, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT stop the run and put
the block back as found. Whatever the verdict, the channels of the run are left
at 0 V (4 mA on 4-20mA). While another program writes the card, the run is
refused at once, naming that program.

Exit status: 0 every channel passed, 1 a channel failed or was indeterminate,
or the run stopped,
2 wrong usage, 128 + the signal's number after a signal.
)";

// The options are explained only in the text of auto, so an option that changes there changes here
// as well, and a new one must be added to this list if verify takes it. With --points 5 on 0-10V a
// channel is judged at 0, 2.5, 5, 7.5 and 10 V. A channel set to 0-5V is on 0-10V only while it is
// measured against that range, then goes back to 0-5V.
inline constexpr const char *verify = R"(Usage: calib-cli verify BASE --meter RESOURCE --range RANGE [options]

Measures each channel at the trims the card holds (as found) against the ends
of RANGE (and the points between them that --points asks for) and judges each
error with its uncertainty against the test limit (pass, fail or
indeterminate). Stores nothing: channels whose range register holds another
range are switched to RANGE for the measurement and switched back afterwards,
so the calibration block ends as it was found.

Options: --meter, --baud, --channels, --limit, --nplc, --points, --scanner,
--operator, --allow-overdue, --temperature, --humidity and --json as for
'calib-cli auto', which also tells how the meter is found among the lab's
reference meters.

Exit status: 0 every channel passed, 1 a channel failed or was indeterminate,
or the run failed, 2 wrong usage.
)";

// The resource strings must keep the forms that the --meter option of auto lists, since people
// copy them from this output into that command.
inline constexpr const char *meters = R"(Usage: calib-cli meters

Lists the LAN instruments that answer discovery and the USB
test-and-measurement devices present, each with the resource string that
'calib-cli auto --meter' takes and the identity the instrument reports.
)";

// The backslash and n in the --address example are printed as two characters, because a raw string
// has no escapes; it is the shell's $'...' quoting that turns them into a line break. The settings
// live in two places: name and address in this user's calib.conf, self-approval in the records
// store, where it holds for the whole lab.
inline constexpr const char *lab = R"(Usage: calib-cli lab [--name NAME --address ADDRESS]
                     [--self-approval yes|no]

Without options, shows the laboratory's name and address and whether a
signatory may approve a run they operated. With them, sets them: every
certificate that 'calib-cli auto' and 'verify' and the Automatic window
make from then on shows the name and address at the top of each page.

  --name NAME        up to 100 characters of UTF-8 text without control
                     characters
  --address ADDRESS  up to 300 characters and 5 lines; put each line on a line
                     of its own, e.g. --address $'1 Bench Street\nSpringfield'
  --self-approval yes|no
                     whether a signatory may approve the certificate of a
                     run made under their own login (default no); kept in the
                     records store for the whole lab, and on PostgreSQL set
                     only by the store's owner

Name and address are both needed once; after that either can be changed alone.
They are kept in ~/.config/Kordel/calib.conf, which the calibration window
shares.
)";

} // namespace cli::usage
