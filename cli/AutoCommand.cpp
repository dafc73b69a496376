// calib-cli auto and verify: the automatic calibration and the as-found measurement.
#include "CommandSupport.h"
#include "Commands.h"
#include "Engine.h"
#include "FdTransport.h"
#include "LoginName.h"
#include "MeterConnection.h"
#include "Record.h"
#include "RecordOptions.h"
#include "RegisterAccess.h"
#include "Resource.h"
#include "ResultReport.h"
#include "RunInputs.h"
#include "StandardsFile.h"
#include "StopReason.h"
#include "TestLimit.h"
#include "Usage.h"

#include <charconv>
#include <istream>
#include <ostream>

namespace cli {
namespace {

// Options of the run itself; withRecordOptions adds those for the record when a command is
// started.
const std::set<std::string> ValueOptions{"--meter", "--range", "--channels", "--nplc", "--baud", "--operator",
                                         "--limit", "--points"};
const std::set<std::string> FlagOptions{"--scanner", "--json", "--allow-overdue"};

// "0-7,9": single channels and ranges, each on the card; ascending, each once.
std::vector<int> parseChannels(const std::string &text, int channels)
{
    // One mark per channel makes order and repeats in the text irrelevant: "3,1,1-2" marks 1, 2
    // and 3, and the loop at the end reads them back in ascending order.
    std::vector<bool> chosen(static_cast<size_t>(channels), false);
    const auto channelNumber = [&](const std::string &word) {
        // Two digits at most keep stoi within int, and the digit test leaves it no sign or blank
        // to accept.
        if (word.empty() || word.size() > 2 || word.find_first_not_of("0123456789") != std::string::npos)
            throw UsageError("bad channel list " + text + " (for example 0-7,9)");
        const int channel = std::stoi(word);
        if (channel >= channels)
            throw UsageError("no channel " + word + " on this card (channels 0 to " + std::to_string(channels - 1) +
                             ")");
        return channel;
    };
    size_t start = 0;
    // The test includes text.size() so that an empty text or a trailing comma still yields one
    // empty item, which channelNumber refuses. After the last item start is size + 1 and the loop
    // ends.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        const size_t dash = item.find('-');
        // Without a dash substr returns the whole item. "-3" gives an empty first number and
        // "1-2-3" the second number "2-3"; both are refused.
        const int first = channelNumber(item.substr(0, dash));
        const int last = dash == std::string::npos ? first : channelNumber(item.substr(dash + 1));
        if (last < first)
            throw UsageError("bad channel list " + text + " (for example 0-7,9)");
        for (int channel = first; channel <= last; ++channel)
            chosen[static_cast<size_t>(channel)] = true;
        start = comma + 1;
    }
    std::vector<int> result;
    for (int channel = 0; channel < channels; ++channel) {
        if (chosen[static_cast<size_t>(channel)])
            result.push_back(channel);
    }
    return result;
}

// A decimal number of power-line cycles from MinNplc to MaxNplc: "10", "0.2", ".5".
double parseNplc(const std::string &text)
{
    // Takes out the first point, so that a plain digit test can follow. "1.2.3" becomes "12.3",
    // whose remaining point fails that test.
    const size_t point = text.find('.');
    const std::string digits = point == std::string::npos ? text : text.substr(0, point) + text.substr(point + 1);
    double value = 0;
    // Text that fails the test leaves value at 0, which the range check refuses. The test also
    // keeps out "nan", which would pass both comparisons below, and from_chars reads a point
    // whatever the locale.
    if (!digits.empty() && digits.size() <= 12 && digits.find_first_not_of("0123456789") == std::string::npos)
        std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < autocal::MinNplc || value > autocal::MaxNplc)
        throw UsageError("--nplc " + text + " is not a number of power-line cycles from 0.001 to 100");
    return value;
}

// A whole number of points from MinPoints to MaxPoints: "5".
int parsePoints(const std::string &text)
{
    // The length and digit tests come first, so stoi is given nothing it cannot convert.
    const bool digits = !text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos;
    const int points = digits ? std::stoi(text) : 0;
    if (points < autocal::MinPoints || points > autocal::MaxPoints)
        throw UsageError("--points " + text + " is not a number of points from " + std::to_string(autocal::MinPoints) +
                         " to " + std::to_string(autocal::MaxPoints));
    return points;
}

std::string checkedOperator(const std::string &name)
{
    // An empty problem means the name is accepted. The login name used as default passes through
    // here as well.
    if (const std::string problem = autocal::operatorNameProblem(name); !problem.empty())
        throw UsageError("--operator: the name " + problem);
    return name;
}

int parseBaud(const std::string &text)
{
    // The order of the tests matters: stoi runs after the text is known to be 1 to 7 digits, at
    // most 9999999, which fits an int.
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos ||
        !meter::isStandardBaudRate(std::stoi(text)))
        throw UsageError("--baud " + text + " is not a standard serial speed (such as 9600 or 115200)");
    return std::stoi(text);
}

// Progress on the terminal, and the operator asked to move the probe without a scanner.
class TerminalObserver : public autocal::Observer {
public:
    // askForProbe: without a scanner, ask the operator to move the probe (a manual meter's
    // prompt for each reading already says where it goes).
    TerminalObserver(Context &context, bool askForProbe)
        : m_context(context)
        , m_askForProbe(askForProbe)
    {
    }

    // Also runs when an exception unwinds runEngine, so an error message does not continue the
    // progress line.
    ~TerminalObserver() override { endLine(); }

    // Whatever is printed next starts on a line of its own.
    void endLine()
    {
        if (m_lineOpen)
            m_context.err << '\n';
        m_lineOpen = false;
    }

    void progress(const std::string &text, int done, int total) override
    {
        // Without a terminal no line is ever opened, so endLine prints nothing and redirected
        // output stays free of control sequences.
        if (!m_context.terminal)
            return;
        // Carriage return and ESC[K clear the previous text, so each step overwrites the last. No
        // newline is written, hence the explicit flush and the open-line mark.
        m_context.err << "\r\033[K[" << done << '/' << total << "] " << text << std::flush;
        m_lineOpen = true;
    }

    void channelUpdated(const autocal::ChannelResult &) override {}

    std::string cancelReason() const override
    {
        // A missing or zero stopSignal means no signal came, and the cancellation is put down to
        // the user.
        const int signal = m_context.stopSignal ? m_context.stopSignal->load() : 0;
        return signal ? autocal::stopReason(signal) : autocal::CancelledByUser;
    }

    void placeProbe(int channel) override
    {
        if (!m_askForProbe)
            return;
        endLine();
        m_context.err << "Put the meter's probe on channel " << channel
                      << " of the card, then press Enter (Ctrl+C stops and puts the block back): " << std::flush;
        std::string line;
        // What is typed does not matter, an empty line will do. When reading fails, the cancel
        // flag tells a stop request from input that has simply ended.
        if (!std::getline(m_context.in, line))
            throw std::runtime_error(m_context.cancel && *m_context.cancel
                                         ? cancelReason()
                                         : "no answer where the probe is (standard input ended)");
    }

private:
    Context &m_context;
    const bool m_askForProbe;
    bool m_lineOpen = false;
};

// Shared by auto and verify, which differ here in verifyOnly and the holder name on the lock. The
// options are read before the card is looked up, and the card is locked before the meter is
// connected, so a mistyped option touches neither. Failures leave as exceptions; the return value
// is 0 for a passed run.
int runEngine(const Arguments &arguments, Context &context, bool verifyOnly)
{
    expectPositional(arguments, 1, 1, "BASE");
    const std::string resource = meter::trimmedResource(arguments.required("--meter"));
    meter::Resource parsed;
    try {
        // The parsed form serves to check the text and to tell a manual meter; connectMeter is
        // given the text itself.
        parsed = meter::parseResource(resource); // a mistyped resource is wrong usage, not a meter failure
    } catch (const meter::MeterError &error) {
        throw UsageError(error.what());
    }
    const int range = requireRange(arguments.required("--range"));
    const double nplc = arguments.option("--nplc") ? parseNplc(*arguments.option("--nplc")) : 1.0;
    const int baud = arguments.option("--baud") ? parseBaud(*arguments.option("--baud")) : 9600;
    const int points = arguments.option("--points") ? parsePoints(*arguments.option("--points")) : autocal::MinPoints;
    const std::string operatorName = checkedOperator(arguments.option("--operator").value_or(autocal::loginName()));
    // Read before the run, although fillRecordInfo uses them after it.
    const RecordOptions recordOptions = parseRecordOptions(arguments);
    std::optional<double> runLimit;
    if (const auto limit = arguments.option("--limit")) {
        try {
            // The limit is parsed against the range, so the range has to be known first.
            runLimit = autocal::parseLimit(*limit, range);
        } catch (const autocal::LimitError &error) {
            throw UsageError(std::string("--limit: ") + error.what());
        }
    }
    const cardmodel::FoundCard card = requireCard(arguments.positional[0], context.err);

    autocal::RunSpec spec;
    spec.cardBase = card.key.cardBase;
    spec.calBase = card.calBase;
    spec.deviceId = card.key.deviceId;
    spec.range = range;
    // The default covers the whole card and takes the same path as typed text: 16 channels give
    // "0-15".
    spec.channels = parseChannels(arguments.option("--channels").value_or("0-" + std::to_string(card.channels - 1)),
                                  card.channels);
    spec.nplc = nplc;
    spec.points = points;
    spec.scanner = arguments.flag("--scanner");
    spec.verifyOnly = verifyOnly;
    spec.standards = autocal::readStandards();
    spec.allowOverdue = arguments.flag("--allow-overdue");
    spec.limit = autocal::limitFor(card.model, range, runLimit);

    // A verification switches the range registers: it, too, is a writer.
    const cardmodel::CardLock lock = lockCard(card, verifyOnly ? "verify" : "auto", context);
    TerminalObserver observer(context, parsed.kind != meter::Resource::Kind::Manual);
    // The callback refers to observer, which is therefore declared before the meter and destroyed
    // after it. The lock, declared earlier still, is held until both are gone and the record is
    // written.
    std::unique_ptr<meter::Meter> meter = connectMeter(resource, baud, context, [&] { observer.endLine(); });
    autocal::RegisterAccess access(CalRegisters{card.key.cardBase, card.calBase});
    // Stands in when the context has no cancel flag; being static and const, it outlives the run
    // and stays false.
    static const std::atomic<bool> never{false};
    const autocal::RunResult result =
        autocal::runCalibration(access, *meter, spec, observer, context.cancel ? *context.cancel : never);
    observer.endLine();

    autocal::RecordInfo info;
    info.operatorName = operatorName;
    info.programVersion = PROJECT_VERSION;
    info.cardModel = card.model;
    info.pciSlot = card.pciSlot;
    fillRecordInfo(info, recordOptions, result);
    std::string recordProblem;
    // A result without history writes no record and is not reported as a record problem.
    if (result.history) {
        try {
            // The returned info replaces the one filled above and goes into the JSON below. If
            // writeRecord throws, the assignment does not happen and the filled info is printed.
            info = autocal::writeRecord(*result.history, result, info);
        } catch (const std::exception &error) {
            recordProblem = error.what();
        }
    }
    // --json prints the run as its record.json holds it: one documented format for both. When the
    // record could not be kept, the readings go to standard output whole rather than be lost.
    if (arguments.flag("--json")) {
        context.out << autocal::recordJson(result, info);
    } else {
        printResultTable(result, card.model, context.out, recordProblem);
        if (!recordProblem.empty())
            context.out << autocal::recordJson(result, info);
    }
    // Flushed before the throws below, so the results have left the buffer when the run is
    // reported as failed.
    context.out.flush();
    // Tested before the verdict: when a run fails and its record cannot be written either, the
    // message is about the record.
    if (!recordProblem.empty())
        throw Failure("the record of the run could not be written: " + recordProblem +
                      "; it is printed on standard output");
    // Any verdict other than Pass ends the command as a Failure, even though the table or JSON has
    // been printed.
    if (result.verdict != autocal::Verdict::Pass)
        throw Failure(result.failure);
    return 0;
}

} // namespace

// runCommand gets the command's name, usage text and options, and calls back with the parsed
// arguments; the false asks for a calibration rather than a measurement alone.
int autoCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"auto", usage::autoCalibration, withRecordOptions(ValueOptions), FlagOptions}, args, context,
                      [&](const Arguments &arguments) { return runEngine(arguments, context, false); });
}

// Takes the same options as auto; the true becomes spec.verifyOnly and makes "verify" the name
// given for the lock.
int verifyCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"verify", usage::verify, withRecordOptions(ValueOptions), FlagOptions}, args, context,
                      [&](const Arguments &arguments) { return runEngine(arguments, context, true); });
}

} // namespace cli
