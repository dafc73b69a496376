/*
 * Runs one veldrv-sim command line and turns its outcome into an exit code. runVeldrvSim checks
 * the command and its options first and opens a backend only when they hold; the text of BASE is
 * parsed later, when there are cards to compare it with. list and dump exist twice, once for
 * simulated cards and once on the plain Backend interface, while the other card commands run on
 * SimBackend alone. The helpers that take exitCode by reference write the reason to err and set it
 * when they fail, and leave it alone otherwise, so a caller can simply return it.
 */
#include "VeldrvSim.h"

#include "Ageing.h"
#include "AnalogModel.h"
#include "BackendSelection.h"
#include "Detune.h"
#include "DmmCommand.h"
#include "NumberText.h"
#include "SimBackend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <thread>

namespace veldrv {
namespace {

// The help is cut in two so that dmmUsage can be printed between the halves. Each piece starts
// right after its opening parenthesis and ends with a newline, so the three join without blank or
// broken lines.
constexpr const char *usageStart = R"(Usage: veldrv-sim COMMAND [ARGUMENTS]

Companion tool for the simulated cards of the driver library libveldrv.

Commands:
  list             List the simulated cards: device identifier, card base,
                   BAR 3 base (calibration block) and channels.
  meter [--watch]  Show every channel of every card like a multimeter: range,
                   output word and output (V, or mA in 4-20mA). With --watch
                   the display is refreshed in place until you press Ctrl+C.
  dump BASE        Show the 256-byte calibration block of the card at BASE
                   (either of its two bases, hexadecimal: E800 or E400).
  reset [BASE]     Make the card at BASE, or every card, new again: calibration
                   block back to factory contents, output words 0, no ageing.
  detune BASE [--seed N]
                   Move every stored trim of the card at BASE (every range
                   and channel) 3 to 40 trim steps off, within the trim
                   range, so that a calibration has something to correct.
                   The seed (random unless given) is printed.
  age BASE --days N [--seed N]
                   Move the natural minimum- and full-scale points of every
                   channel of the card at BASE as N days of use (1 to 36500)
                   would: after a year most channels are still within one
                   trim step at their trims, about one in eight is past it.
                   Ageing adds up; reset makes the card new again. The seed
                   (random unless given) is printed.
)";

constexpr const char *usageEnd = R"(  --help           Show this help.
  --version        Show the version.

The cards are those of VELDRV_SIM_CARDS (default 48F0@E800:E400,48E8@D800:D400)
with their state in VELDRV_SIM_DIR (default ~/.local/state/veldrv-sim), the
same as the programs use: run veldrv-sim with the same settings.

With VELDRV_BACKEND=pci, list and dump read the real cards in this machine
instead (see "Using a real card" in the README); meter, reset, detune, age and
dmm work on simulated cards only.

Exit status: 0 done, 1 no card at BASE (or the meter cannot listen, or the
ageing cannot be kept), 2 unknown command or bad argument.
)";

// Pads to at least four digits, so 0xE8 becomes 00E8. A value above FFFF comes out longer instead
// of being cut, and the buffer has room for the eight digits a uint32_t can need.
std::string hex4(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// A base as typed: 1 to 4 hexadecimal digits, with or without 0x in front.
std::optional<uint32_t> parseBase(std::string_view text)
{
    // The prefix goes first, so the limit of four digits counts only what follows it: 0xE800 is
    // read as E800. A bare 0x is too short to be stripped and reaches parseHex as typed.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    return parseHex(text, 4);
}

// Hands back the exit code so that a caller can report and leave in one return statement, or store
// the result in its exitCode.
int usageError(std::ostream &err, const std::string &problem)
{
    err << "veldrv-sim: " << problem << "\nTry 'veldrv-sim --help' for the commands.\n";
    return exitUsage;
}

std::string noCardsText()
{
    return "No simulated cards (VELDRV_SIM_CARDS names none).\n";
}

std::string cardTitle(int index, const SimCard &card)
{
    const SimCardEntry &entry = card.entry();
    return "Card " + std::to_string(index) + ": " + hex4(entry.deviceId) + " at " + hex4(entry.base) + ", BAR 3 at " +
           hex4(entry.bar3Base) + ", " + std::to_string(card.channels()) + " channels";
}

int list(const SimBackend &sim, std::ostream &out)
{
    // Having no cards is a valid setting, not a failure, so the command still ends with 0.
    if (sim.cards().empty()) {
        out << noCardsText();
        return exitDone;
    }
    out << "Card  Device  Base  BAR 3  Channels\n";
    int index = 0;
    for (const auto &card : sim.cards()) {
        char line[64];
        // The text that hex4 returns lives until the end of this call, which is long enough for
        // its c_str().
        std::snprintf(line, sizeof line, "%4d  %-6s  %04X  %04X   %8d\n", index++, hex4(card->entry().deviceId).c_str(),
                      card->entry().base, card->entry().bar3Base, card->channels());
        out << line;
    }
    if (sim.stateDirectory().empty())
        out << "State kept in memory only, lost when veldrv-sim ends\n";
    else
        out << "State kept in " << sim.stateDirectory() << "\n";
    return exitDone;
}

// One channel in a fixed width of 34 characters, so two columns fit an 80-column terminal.
// A range register above 6 shows its value in the range column and no output.
std::string channelText(const SimCard &card, int channel)
{
    const uint8_t register_ = card.rangeRegister(channel);
    const OutputRange *range = rangeOf(register_);
    // Stays as it is when the register names no range. output(channel) is dereferenced only when
    // there is one.
    char output[16] = "no output";
    if (range)
        std::snprintf(output, sizeof output, "%9.4f %s", *card.output(channel), std::string(range->unit).c_str());
    char text[64];
    // The fields add up to the fixed width: 2 + 2 + 2 + 8 + 1 + 5 + 2 + 12 = 34. The last 12 hold
    // nine characters of number, a space and a unit of up to two characters, so a change here also
    // has to be made in the heading of meterText.
    std::snprintf(text, sizeof text, "  %2d  %-8s %5u  %-12s", channel,
                  range ? std::string(range->text).c_str() : ("range " + std::to_string(register_)).c_str(),
                  card.outputWord(channel), output);
    return text;
}

// Every card with its channels in two columns: 0..7 on the left, 8..15 on the right.
std::string meterText(const SimBackend &sim)
{
    if (sim.cards().empty())
        return noCardsText();
    constexpr const char *heading = "  Ch  Range     Word     Output";
    std::string text;
    int index = 0;
    for (const auto &card : sim.cards()) {
        // Rounds up, so that an odd channel count leaves the last row with a left half only.
        // Sixteen channels give 8 rows with 0 beside 8; five would give 3 rows, 0 beside 3, 1
        // beside 4 and 2 alone.
        const int rows = (card->channels() + 1) / 2;
        char headings[96];
        // 34 characters and four spaces repeat the column width of channelText and the gap put
        // between the halves below, which keeps the right heading over its column. A card with one
        // channel has no right column and gets no second heading.
        std::snprintf(headings, sizeof headings, "%-34s    %s", heading, card->channels() > 1 ? heading : "");
        text += cardTitle(index++, *card) + "\n" + headings + "\n";
        for (int row = 0; row < rows; ++row) {
            std::string line = channelText(*card, row);
            if (row + rows < card->channels())
                line += "    " + channelText(*card, row + rows);
            // channelText pads its last field with spaces, and they are cut off here. A row always
            // holds a channel number, so there is a last character to find.
            text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
        }
    }
    return text;
}

// On a terminal the display is redrawn in place; elsewhere each change is a new block.
int meterWatch(const SimBackend &sim, std::ostream &out, bool terminal, const volatile std::sig_atomic_t &stopWatching)
{
    out << "Watching the outputs; press Ctrl+C to stop.\n";
    // The text now on display, empty only before the first drawing, because meterText gives at
    // least the line about having no cards.
    std::string shown;
    // The flag is taken by reference and is volatile, so each pass reads it afresh and sees a
    // value that a signal handler has stored meanwhile.
    while (!stopWatching) {
        const std::string text = meterText(sim);
        // Comparing the whole text means nothing is written while the outputs stand still, which
        // keeps a terminal from flickering and a log file from growing.
        if (text != shown) {
            // Every line of the text ends in one newline, so the number of newlines is how far the
            // cursor stands below the first line. The sequence goes up that many lines, returns to
            // column one and clears to the end of the screen, so nothing of a longer old text
            // stays behind. The count fits only while no line wraps in the terminal.
            if (terminal && !shown.empty()) {
                // Back to the first line shown, then draw over it.
                out << "\033[" << std::count(shown.begin(), shown.end(), '\n') << "A\r\033[J";
            } else if (!shown.empty()) {
                out << "\n";
            }
            // The flush shows the new values before the pause instead of leaving them in the
            // stream's buffer.
            out << text << std::flush;
            shown = text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return exitDone;
}

// Sixteen bytes a line: offset, the bytes in hexadecimal, the printable ones as text.
void writeHexDump(const CalibrationBlock &block, std::ostream &out)
{
    for (int row = 0; row < calibrationBlockSize; row += 16) {
        char line[96];
        // length is where the next piece goes. A line takes 3 characters for the offset, 49 for
        // the bytes with the wider gap in the middle, 3 up to the bar, 16 of text and 2 at the
        // end, 73 in all, which fits the buffer with its closing null.
        int length = std::snprintf(line, sizeof line, "%02X:", row);
        for (int i = 0; i < 16; ++i)
            length += std::snprintf(line + length, sizeof line - length, "%s%02X", i == 8 ? "  " : " ", block[row + i]);
        length += std::snprintf(line + length, sizeof line - length, "  |");
        // These characters are stored without a closing null; the snprintf after the loop adds it.
        // Only 0x20 to 0x7E are shown as they are, so 0x41 appears as A, while a control byte such
        // as 0x1B becomes a dot and cannot act on the terminal.
        for (int i = 0; i < 16; ++i)
            line[length++] = block[row + i] >= 0x20 && block[row + i] < 0x7F ? static_cast<char>(block[row + i]) : '.';
        std::snprintf(line + length, sizeof line - length, "|\n");
        out << line;
    }
}

// Takes the block straight from the card object, where dumpCard has to read it through the ports
// one byte at a time.
int dump(const SimCard &card, std::ostream &out)
{
    const SimCardEntry &entry = card.entry();
    out << "Calibration block of card " << hex4(entry.deviceId) << " at " << hex4(entry.base) << " (BAR 3 at "
        << hex4(entry.bar3Base) << "), "
        << (card.calibrationFile().empty() ? "kept in memory only" : "file " + card.calibrationFile()) << "\n";
    writeHexDump(card.calibrationBlock(), out);
    return exitDone;
}

void resetCard(SimCard &card, std::ostream &out)
{
    card.resetToFactory();
    out << "Card " << hex4(card.entry().deviceId) << " at " << hex4(card.entry().base)
        << ": calibration block back to factory contents, output words 0, not aged.\n";
}

// Writes the detuned trims byte by byte, as a program would through the card's ports.
void detuneCard(SimCard &card, uint64_t seed, std::ostream &out)
{
    // A copy, so that the comparison in the loop is against the contents before the first write,
    // whatever the writes do to the card. The trims move from where they stand now, not from
    // factory contents, so a second detune starts from the first one's result.
    const CalibrationBlock block = card.calibrationBlock();
    const CalibrationBlock detuned = detunedBlock(block, card.channels(), seed);
    for (int offset = 0; offset < calibrationBlockSize; ++offset)
        if (detuned[offset] != block[offset])
            card.writeCalibration(static_cast<uint32_t>(offset), PortWidth::Byte, detuned[offset]);
    // With the seed printed, the same detuning can be repeated on a block with the same contents.
    out << "Card " << hex4(card.entry().deviceId) << " at " << hex4(card.entry().base) << ": trims of " << rangeCount
        << " ranges x " << card.channels() << " channels detuned (seed " << seed << ").\n";
}

void ageCard(SimCard &card, int days, uint64_t seed, std::ostream &out, std::ostream &err, int &exitCode)
{
    const std::string name = "Card " + hex4(card.entry().deviceId) + " at " + hex4(card.entry().base);
    std::string error;
    // When the card cannot be aged, its own message is completed with the card's name and the exit
    // code becomes 1, although the card was found. On success exitCode keeps the caller's value.
    if (!card.age(days, seed, error)) {
        err << "veldrv-sim: " << error << "; " << name << " is not aged\n";
        exitCode = exitUnknownCard;
        return;
    }
    // The first number of days is what this command added, the second is the total the card itself
    // reports.
    out << name << ": natural points of " << card.channels() << " channels moved as " << days
        << (days == 1 ? " day" : " days") << " of use would (seed " << seed << "); " << card.ageing().days
        << " days of use since new.\n";
}

struct AgeArguments {
    std::string base;
    // Zero means that --days was not given. The parser accepts nothing below 1, so no typed value
    // can be mistaken for it.
    int days = 0;
    std::optional<uint64_t> seed;
};

// BASE --days N [--seed N], the options in either order; nothing after a usage error.
std::optional<AgeArguments> parseAgeArguments(const std::vector<std::string> &rest, std::ostream &err, int &exitCode)
{
    // An option in first place counts as a missing BASE, so "age --days 365 E800" gets the example
    // and is not searched for a card called --days.
    if (rest.empty() || rest[0].starts_with("-")) {
        exitCode = usageError(err, "age needs the BASE of a card, for example: veldrv-sim age E800 --days 365");
        return std::nullopt;
    }
    AgeArguments arguments;
    arguments.base = rest[0];
    // Walks over pairs of option and value: for "E800 --seed 7 --days 30" i is 1, then 3. An
    // option given twice keeps its last value.
    for (size_t i = 1; i < rest.size(); i += 2) {
        const std::string &option = rest[i];
        // The second half of the test finds an option in last place, which has no value, and so
        // guards the access to rest[i + 1] below.
        if ((option != "--days" && option != "--seed") || i + 1 == rest.size()) {
            exitCode = usageError(err, option == "--days" || option == "--seed"
                                           ? option + " needs a value"
                                           : "unexpected argument \"" + option + "\" for age");
            return std::nullopt;
        }
        const std::string &value = rest[i + 1];
        if (option == "--seed") {
            arguments.seed = parseSeed(value);
            if (!arguments.seed) {
                exitCode = usageError(err, "--seed \"" + value + "\" is not a whole number");
                return std::nullopt;
            }
        } else {
            const std::optional<int> days = dmm::parseNumber<int>(value);
            // The value is dereferenced only after the test for a number has passed, so the order
            // of these conditions matters.
            if (!days || *days < 1 || *days > longestAgeing) {
                exitCode = usageError(err, "--days \"" + value + "\" is not a whole number of days from 1 to " +
                                               std::to_string(longestAgeing));
                return std::nullopt;
            }
            arguments.days = *days;
        }
    }
    // Can only be checked after the loop, as the options may come in either order.
    if (arguments.days == 0) {
        exitCode = usageError(err, "age needs --days N, the days of use to simulate");
        return std::nullopt;
    }
    return arguments;
}

// The index of the card that has the BASE argument as either of its bases, or -1 after
// reporting why there is none; what names the kind of card in that report.
int cardIndexArgument(const Backend &backend, const std::string &text, const char *what, std::ostream &err,
                      int &exitCode)
{
    // Two failures with different exit codes: text that is not hexadecimal is a usage error, 2,
    // while a well-formed address that no card has ends with 1.
    const std::optional<uint32_t> base = parseBase(text);
    if (!base) {
        exitCode = usageError(err, "BASE \"" + text + "\" is not a hexadecimal I/O address such as E800");
        return -1;
    }
    // Collects the bases passed on the way. By the time the search has failed it holds those of
    // every card, ready for the message, for example "E800 or E400, D800 or D400".
    std::string bases;
    CardInfo info;
    // cardInfo returning false marks the end of the cards, so the numbers have to run from 0
    // without a gap.
    for (int32_t card = 0; backend.cardInfo(card, info); ++card) {
        if (info.base == *base || info.bar3Base == *base)
            return card;
        bases += (bases.empty() ? "" : ", ") + hex4(info.base) + " or " + hex4(info.bar3Base);
    }
    err << "veldrv-sim: no " << what << " at " << hex4(*base) << " (cards at: " << (bases.empty() ? "none" : bases)
        << ")\n";
    exitCode = exitUnknownCard;
    return -1;
}

// The simulated card at the BASE argument, or null after reporting why there is none.
SimCard *cardArgument(const SimBackend &sim, const std::string &text, std::ostream &err, int &exitCode)
{
    // The index comes from cardInfo and is used on cards(), so both must number the cards alike.
    // The pointer is borrowed: sim keeps the card, which must not be used after sim is gone.
    const int index = cardIndexArgument(sim, text, "simulated card", err, exitCode);
    return index < 0 ? nullptr : sim.cards()[index].get();
}

// Real cards (VELDRV_BACKEND other than sim): list and dump read them through the backend,
// as the programs would; meter and reset belong to the simulator.
int listCards(const Backend &backend, const std::string &backendName, std::ostream &out)
{
    CardInfo info;
    // Card 0 is asked for once ahead of the loop, just to choose between the message and the table
    // heading.
    if (!backend.cardInfo(0, info)) {
        out << "No cards found (VELDRV_BACKEND=" << backendName << ").\n";
        return exitDone;
    }
    out << "Card  Device  Base  BAR 3  Name\n";
    for (int32_t card = 0; backend.cardInfo(card, info); ++card) {
        char line[128];
        std::snprintf(line, sizeof line, "%4d  %-6s  %04X  %04X   %s\n", card, hex4(info.deviceId).c_str(), info.base,
                      info.bar3Base, info.name.c_str());
        out << line;
    }
    return exitDone;
}

int dumpCard(Backend &backend, const std::string &baseText, std::ostream &out, std::ostream &err)
{
    int exitCode = exitDone;
    const int card = cardIndexArgument(backend, baseText, "card", err, exitCode);
    // The lookup returns only an index, so the card's details are fetched again for its block
    // address and name.
    CardInfo info;
    if (card < 0 || !backend.cardInfo(card, info))
        return exitCode;
    // Ascending byte reads, the way a calibration image is saved.
    CalibrationBlock block;
    for (int offset = 0; offset < calibrationBlockSize; ++offset)
        block[offset] = static_cast<uint8_t>(backend.read(info.bar3Base + offset, PortWidth::Byte));
    out << "Calibration block of card " << hex4(info.deviceId) << " at " << hex4(info.base) << " (BAR 3 at "
        << hex4(info.bar3Base) << "), " << info.name << "\n";
    writeHexDump(block, out);
    return exitDone;
}

int runOnBackend(const std::string &command, const std::vector<std::string> &rest, const std::string &backendName,
                 std::ostream &out, std::ostream &err)
{
    // Refused before createBackend is called, so these commands never open a real card.
    if (command == "meter" || command == "reset" || command == "dmm" || command == "detune" || command == "age")
        return usageError(err, command + " works on simulated cards only, not with VELDRV_BACKEND=" + backendName);
    std::string problem;
    const std::unique_ptr<Backend> backend = createBackend(backendName.c_str(), problem);
    // A problem does not end the run: it is reported on err and the command goes on with the
    // backend that was returned.
    if (!problem.empty())
        err << problem << "\n";
    // Only list and dump get this far, and runVeldrvSim lets dump through with exactly one
    // argument, so rest[0] exists.
    return command == "list" ? listCards(*backend, backendName, out) : dumpCard(*backend, rest[0], out, err);
}

} // namespace

int runVeldrvSim(const std::vector<std::string> &args, std::ostream &out, std::ostream &err, bool outIsTerminal,
                 const volatile std::sig_atomic_t &stopWatching)
{
    if (args.empty())
        return usageError(err, "no command given");
    const std::string &command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help is looked for among all arguments and before any other check, so "reset --help" prints
    // the help and resets nothing.
    if (command == "help" || std::find_if(args.begin(), args.end(), [](const std::string &arg) {
                                 return arg == "--help" || arg == "-h";
                             }) != args.end()) {
        out << usageStart << dmmUsage << usageEnd;
        return exitDone;
    }
    if (command == "--version") {
        out << "veldrv-sim " << PROJECT_VERSION << "\n";
        return exitDone;
    }
    const bool known = command == "list" || command == "meter" || command == "dump" || command == "reset" ||
                       command == "dmm" || command == "detune" || command == "age";
    if (!known)
        return usageError(err, "unknown command \"" + command + "\"");
    // True only for "meter --watch" with nothing after it, which lets the argument check below
    // reject every other word given to meter.
    const bool watch = command == "meter" && rest.size() == 1 && rest[0] == "--watch";
    std::optional<DmmOptions> dmmOptions;
    std::optional<uint64_t> detuneSeed;
    if (command == "dmm") {
        std::string problem;
        dmmOptions = parseDmmOptions(rest, problem);
        if (!dmmOptions)
            return usageError(err, problem);
    }
    if (command == "detune") {
        if (rest.empty())
            return usageError(err, "detune needs the BASE of a card, for example: veldrv-sim detune E800");
        // detune takes either BASE alone or BASE --seed N. Other forms, including a --seed without
        // its value, end in the branch below, where at least two arguments are present and rest[1]
        // can be named.
        if (rest.size() == 3 && rest[1] == "--seed") {
            detuneSeed = parseSeed(rest[2]);
            if (!detuneSeed)
                return usageError(err, "--seed \"" + rest[2] + "\" is not a whole number");
        } else if (rest.size() != 1) {
            return usageError(err, "unexpected argument \"" + rest[1] + "\" for detune");
        }
    }
    int exitCode = exitDone;
    std::optional<AgeArguments> ageArguments;
    // The assignment is reached only for age, and a failed parse has already reported its reason
    // and set exitCode.
    if (command == "age" && !(ageArguments = parseAgeArguments(rest, err, exitCode)))
        return exitCode;
    // Counts the arguments of the four commands not handled above. Of these only dump can fail
    // with none at all, and it returns first, so rest.back() has something to refer to.
    if ((command == "list" && !rest.empty()) || (command == "meter" && !rest.empty() && !watch) ||
        (command == "dump" && rest.size() != 1) || (command == "reset" && rest.size() > 1)) {
        if (command == "dump" && rest.empty())
            return usageError(err, "dump needs the BASE of a card, for example: veldrv-sim dump E800");
        return usageError(err, "unexpected argument \"" + rest.back() + "\" for " + command);
    }

    const char *backendName = std::getenv("VELDRV_BACKEND");
    // An unset variable, an empty one and "sim" all mean the simulator.
    if (backendName && *backendName && std::string_view(backendName) != "sim")
        return runOnBackend(command, rest, backendName, out, err);

    const std::unique_ptr<SimBackend> sim = SimBackend::fromEnvironment();
    if (command == "list")
        return list(*sim, out);
    // The comma expression writes the text and then yields the exit code, so both branches are an
    // int.
    if (command == "meter")
        return watch ? meterWatch(*sim, out, outIsTerminal, stopWatching) : (out << meterText(*sim), exitDone);
    if (command == "dmm") {
        // Without --card the first card is measured, and front() needs a list that is not empty.
        if (sim->cards().empty()) {
            err << "veldrv-sim: no simulated card for the meter to measure (VELDRV_SIM_CARDS names none)\n";
            return exitUnknownCard;
        }
        const SimCard *card = dmmOptions->card ? cardArgument(*sim, *dmmOptions->card, err, exitCode)
                                               : sim->cards().front().get();
        return card ? runDmm(*card, *dmmOptions, out, err, stopWatching) : exitCode;
    }
    if (command == "detune") {
        SimCard *card = cardArgument(*sim, rest[0], err, exitCode);
        // random_device gives one unsigned int, usually 32 bits, so a drawn seed is smaller than
        // the largest that --seed accepts.
        if (card)
            detuneCard(*card, detuneSeed ? *detuneSeed : std::random_device()(), out);
        return exitCode;
    }
    if (command == "age") {
        SimCard *card = cardArgument(*sim, ageArguments->base, err, exitCode);
        if (card)
            ageCard(*card, ageArguments->days, ageArguments->seed ? *ageArguments->seed : std::random_device()(), out,
                    err, exitCode);
        // ageCard may have changed exitCode even though the card was found.
        return exitCode;
    }
    if (command == "dump") {
        const SimCard *card = cardArgument(*sim, rest[0], err, exitCode);
        return card ? dump(*card, out) : exitCode;
    }
    // Everything that reaches this line is taken for reset. A new command needs its own branch
    // above, or it would make cards new again.
    if (rest.empty()) {
        if (sim->cards().empty())
            out << noCardsText();
        for (const auto &card : sim->cards())
            resetCard(*card, out);
        return exitDone;
    }
    SimCard *card = cardArgument(*sim, rest[0], err, exitCode);
    if (card)
        resetCard(*card, out);
    return exitCode;
}

} // namespace veldrv
