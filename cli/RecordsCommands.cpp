// calib-cli tag, interval, due, audit and export.
#include "RecordsCommands.h"

#include "Assets.h"
#include "CardRegister.h"
#include "Certificate.h"
#include "CommandSupport.h"
#include "Confirm.h"
#include "HexText.h"
#include "HistoryFolders.h"
#include "RecordsUsage.h"
#include "RegisterChain.h"
#include "Review.h"
#include "Traceability.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <iomanip>
#include <map>
#include <ostream>

namespace cli {
namespace {

// An asset without a tag is named by its card alone, so a message about an untagged card still
// says which one is meant.
std::string assetName(const records::Asset &asset)
{
    return asset.tag.empty() ? "the card " + records::cardText(asset.card.key)
                             : asset.tag + " (" + records::cardText(asset.card.key) + ")";
}

// An asset's due list entry as --json gives it.
QJsonObject dueJson(const records::Asset &asset, const std::string &today)
{
    // An empty string becomes JSON null, so a reader of the list can tell "no tag" or "never
    // passed" from a real value. The fields that do not go through this helper stay strings even
    // when empty.
    const auto text = [](const std::string &value) { return value.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(value)); };
    // due and overdue are separate on purpose: a card with no due date gives null for due, and
    // whether it counts as overdue is left to isOverdue, the same test the printed list uses.
    return {{"due", text(asset.due)},
            {"overdue", records::isOverdue(&asset, today)},
            {"station", QString::fromStdString(asset.card.key.station)},
            {"asset_tag", text(asset.tag)},
            {"model", QString::fromStdString(asset.card.model)},
            {"device", QString::fromStdString(cardmodel::hexText(asset.card.key.deviceId))},
            {"base", QString::fromStdString(cardmodel::hexText(asset.card.key.ioBase))},
            {"interval", QString::fromStdString(records::intervalText(asset.interval))},
            {"last_pass_utc", text(asset.lastPassUtc.value_or(""))},
            {"last_verdict", text(asset.lastVerdict)},
            {"last_traceability", text(asset.lastTraceability)},
            {"last_verdict_utc", text(asset.lastVerdictUtc)}};
}

// "pass 2026-12-16", "pass (partial, not traceable) 2026-12-17", "-": the newest recorded event;
// a pass says when it renewed nothing.
std::string lastVerdictText(const records::Asset &asset)
{
    if (asset.lastVerdict.empty())
        return "-";
    // Only a pass can be qualified: a verdict such as "fail" counts as full here whatever its
    // traceability, so it prints as "fail 2026-12-16". A pass gets the brackets unless its
    // traceability equals FullTraceable.
    const bool full = asset.lastVerdict != "pass" || asset.lastTraceability == autocal::FullTraceable;
    // The first 10 characters of an ISO time are its date: 2026-12-16T07:01:02Z gives 2026-12-16.
    return asset.lastVerdict + (full ? "" : " (" + asset.lastTraceability + ")") + " " + asset.lastVerdictUtc.substr(0, 10);
}

// One line per event of a card's chain with the hash of its settle row, which the event's
// certificate prints: "E800:12  auto  2026-12-16T07:01:02Z  settle 3f2a...".
void printSettleHashes(const std::vector<records::Row> &rows, std::ostream &out)
{
    // Keyed by event number, so the lines come out in that order whatever the order of the rows.
    // Both pointers of a new entry start as null and point into rows, which must not change while
    // the map is in use.
    std::map<long, std::pair<const records::Row *, const records::Row *>> events; // begin, settle
    for (const records::Row &row : rows) {
        // Rows of other steps are passed over without making an entry, so an event known only by
        // such rows gets no line.
        if (row.step == records::Step::Begin)
            events[row.event].first = &row;
        else if (row.step == records::Step::Settle)
            events[row.event].second = &row;
    }
    // An event needs its begin row to be named, as the card, the kind and the time come from
    // there. A missing settle row still gives a line, ending in "not settled".
    for (const auto &[number, steps] : events) {
        const auto &[begin, settle] = steps;
        if (!begin)
            continue; // audit names an event whose begin row is gone
        out << records::eventName(begin->card, number) << "  " << begin->kind << "  " << begin->timeUtc << "  "
            << (settle ? "settle " + settle->hash : std::string("not settled")) << '\n';
    }
}

// assignTag, asking before a tag moves from another card (unless move) and before the card's
// own tag is replaced (unless replace); nothing when the operator says no. Asked outside the
// store's transaction, each question once: a yes is consent for the next try, which finds the
// register as it is then.
std::optional<records::TagChange> assignTagAsking(records::Store &store, const records::CardInfo &card,
                                                  const std::string &tag, bool move, bool replace, Context &context)
{
    // move and replace are this call's own copies, so a yes given below lasts until the tag is
    // assigned or refused and is not carried into another command.
    const std::string base = cardmodel::hexText(card.key.ioBase);
    for (;;) {
        bool agreed = false;
        try {
            // The two conflicts arrive as separate exceptions and each sets only its own flag.
            // With a tag that is on another card and a target that has a tag of its own, a first
            // yes sets move, the next try throws CardTaggedError, a second yes sets replace, and
            // the third try goes through with both.
            return records::assignTag(store, card, tag, move, replace);
        } catch (const records::TagTakenError &taken) {
            const std::string holder = records::cardText(taken.holder);
            move = agreed = confirm("Move tag " + tag + " from card " + holder + " to card " + base +
                                        "? Its history goes with it.",
                                    "the asset tag " + tag + " is on the card " + holder +
                                        "; no terminal to confirm on, nothing changed (when that card was moved "
                                        "here, add --move)",
                                    context);
        } catch (const records::CardTaggedError &tagged) {
            replace = agreed = confirm("Replace tag " + tagged.current + " of card " + base + " with " + tag + "?",
                                       "the card at " + base + " has the asset tag " + tagged.current +
                                           "; no terminal to confirm on, nothing changed (add --yes to replace it "
                                           "with " + tag + ")",
                                       context);
        }
        // agreed starts as false on each round, so one no ends the loop even when an earlier
        // question was answered with yes. Nothing has been assigned by then, as each earlier try
        // ended in an exception.
        if (!agreed)
            return std::nullopt;
    }
}

} // namespace

// The commands check their arguments before they call this, so a usage error that they find
// themselves is reported without the store being opened or any history imported.
std::unique_ptr<records::Store> openRecords(const std::string &command, Context &context)
{
    records::ImportReport imported;
    auto store = records::openStore(imported);
    // Notes go to err, not out, because out may carry data for another program: a line printed
    // there would break the JSON of due --json.
    if (!store->migrationNote().empty())
        context.err << context.program << ' ' << command << ": " << store->migrationNote() << '\n';
    for (const std::string &line : imported.leftOut)
        context.err << context.program << ' ' << command << ": " << line << '\n';
    return store;
}

int tagCommand(const std::vector<std::string> &args, Context &context)
{
    // The two lists after the help text are the options that take a value and the plain flags. tag
    // has only flags; compare due, whose --within sits in the first list.
    return runCommand({"tag", usage::tag, {}, {"--move", "--yes"}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 2, 2, arguments.positional.empty() ? "BASE and ASSET-TAG" : "ASSET-TAG");
        const std::string &tag = arguments.positional[1];
        // The tag is checked before the card is looked for and the store opened, so a mistyped tag
        // touches neither.
        if (const std::string problem = records::tagProblem(tag); !problem.empty())
            throw UsageError(tag + " is not an asset tag: " + problem);
        const cardmodel::FoundCard found = requireCard(arguments.positional[0], context.err);
        auto store = openRecords("tag", context);
        // The key is made with this station's name, so tag can only name cards found on this
        // machine. A card of another station has to be tagged there.
        const records::CardInfo card{{records::thisStation(), found.key.deviceId, found.key.cardBase}, found.model, found.pciSlot, {}};
        const auto change = assignTagAsking(*store, card, tag, arguments.flag("--move"), arguments.flag("--yes"), context);
        // A no from the operator is not an error, yet it gives exit status 1, so that a script can
        // tell it from a tag that was assigned.
        if (!change) {
            context.out << "Nothing changed.\n";
            return 1;
        }
        context.out << records::tagChangeText(*change, tag, found.key.cardBase) << '\n';
        return 0;
    });
}

int intervalCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"interval", usage::interval, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 2, "ASSET");
        // Stays empty when only ASSET is given, and that alone decides below between showing the
        // interval and setting it.
        std::optional<records::Interval> interval;
        if (arguments.positional.size() == 2) {
            interval = records::parseInterval(arguments.positional[1]);
            if (!interval)
                throw UsageError(arguments.positional[1] +
                                 " is not an interval: a whole number with d, m or y, e.g. 90d, 6m, 1y (at most 10 years)");
        }
        auto store = openRecords("interval", context);
        // The asset is looked up after openRecords has imported the history, so a card known only
        // from a newly imported folder can be found too.
        const records::Asset asset = records::findAsset(*store, arguments.positional[0]);
        if (interval) {
            records::setInterval(*store, asset, *interval);
            context.out << "The calibration interval of " << assetName(asset) << " is " << records::intervalText(*interval)
                        << " from now on.\n";
        } else {
            context.out << "The calibration interval of " << assetName(asset) << " is "
                        << records::intervalText(asset.interval) << ".\n";
        }
        return 0;
    });
}

int dueCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"due", usage::due, {"--within"}, {"--json"}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 0, 0, "");
        std::optional<records::Interval> within;
        if (const auto text = arguments.option("--within")) {
            within = records::parseInterval(*text);
            if (!within)
                throw UsageError("--within " + *text + " is not a time: a whole number with d, m or y, e.g. 30d");
        }
        auto store = openRecords("due", context);
        // Taken once, so that the --within limit and every overdue mark refer to the same day even
        // when the command runs across midnight UTC.
        const std::string today = records::todayUtc();
        const std::string until = within ? records::addInterval(today, *within) : std::string();
        std::vector<records::Asset> assets = records::assets(*store);
        // The dates are compared as text, which orders them rightly as long as both are written
        // year first. With until at 2027-01-15, a card due on that day stays and one due on
        // 2027-01-16 goes. A card without a due date stays whatever the limit, as it is due now.
        if (within)
            std::erase_if(assets, [&](const records::Asset &asset) { return !asset.due.empty() && asset.due > until; });
        // Handled before the test for an empty list, so --json prints an empty array when no card
        // matches, not a sentence that a JSON reader would choke on.
        if (arguments.flag("--json")) {
            QJsonArray list;
            for (const records::Asset &asset : assets)
                list.append(dueJson(asset, today));
            context.out << QJsonDocument(list).toJson(QJsonDocument::Indented).toStdString();
            return 0;
        }
        if (assets.empty()) {
            // Reading the option without a test is sound here, because within is set only when
            // --within was given.
            context.out << (within ? "No card is due within " + *arguments.option("--within") + "."
                                   : std::string("The records store has no cards yet."))
                        << '\n';
            return 0;
        }
        // Used for the heading and for the cards, so the columns cannot drift apart. A width holds
        // for one value only and has to be set again for each. It is also a minimum: a longer
        // verdict such as "pass (partial, not traceable) 2026-12-17" is printed whole and pushes
        // the station to the right.
        const auto row = [&](const std::string &due, const std::string &state, const std::string &from,
                             const std::string &asset, const std::string &model, const std::string &base,
                             const std::string &verdict, const std::string &station) {
            context.out << std::left << std::setw(10) << due << ' ' << std::setw(7) << state << ' ' << std::setw(10)
                        << from << ' ' << std::setw(12) << asset << ' ' << std::setw(9) << model << ' ' << std::setw(4)
                        << base << ' ' << std::setw(24) << verdict << ' ' << station << '\n';
        };
        row("DUE", "", "FROM PASS", "ASSET", "MODEL", "BASE", "LAST VERDICT", "STATION");
        // "never" is tested before OVERDUE, so a card without due date and verdict is not shown as
        // overdue. A card that has only failed has a verdict and so goes on to isOverdue. When
        // outOfLimits is set, DUE reads "now" and FROM PASS "-", even if an earlier pass is on
        // record, since the date shown then does not come from that pass.
        for (const records::Asset &asset : assets)
            row(asset.due.empty() || !asset.outOfLimits.empty() ? "now" : asset.due,
                asset.due.empty() && asset.lastVerdict.empty() ? "never"
                : records::isOverdue(&asset, today)               ? "OVERDUE"
                                                                   : "",
                asset.lastPassUtc && asset.outOfLimits.empty() ? asset.lastPassUtc->substr(0, 10) : "-",
                asset.tag.empty() ? "-" : asset.tag,
                asset.card.model.empty() ? "-" : asset.card.model, cardmodel::hexText(asset.card.key.ioBase),
                lastVerdictText(asset), asset.card.key.station);
        return 0;
    });
}

int auditCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"audit", usage::audit, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 0, 1, "");
        auto store = openRecords("audit", context);
        std::vector<records::Finding> findings;
        std::string what = "every card's chain and the register";
        if (arguments.positional.empty()) {
            // Without ASSET the store checks everything itself. With one, the parts are put
            // together below: the chain of each card key the asset has, then the register rows
            // that concern those keys.
            findings = store->audit();
        } else {
            const records::Asset asset = records::findAsset(*store, arguments.positional[0]);
            what = "the chains and register rows of " + assetName(asset);
            for (const records::CardKey &key : asset.keys) {
                // Each key has a chain of its own and is checked separately, so a tag that moved
                // between two cards gives two lists of settle hashes, one after the other. They
                // are printed before the findings, whatever the audit finds.
                const std::vector<records::Row> rows = store->rows(key);
                printSettleHashes(rows, context.out);
                for (records::Finding &finding : records::auditChain(rows))
                    findings.push_back(std::move(finding));
            }
            // The register is audited as a whole and the findings filtered afterwards. Findings on
            // other cards are dropped, so exit status 0 for one asset says nothing about the rest
            // of the register.
            for (records::Finding &finding : records::auditRegister(store->connection()))
                if (std::find(asset.keys.begin(), asset.keys.end(), finding.card) != asset.keys.end())
                    findings.push_back(std::move(finding));
        }
        for (const records::Finding &finding : findings) {
            // A finding with an empty station belongs to no particular card and is printed without
            // the card part.
            const std::string card = finding.card.station.empty() ? "" : "card " + records::cardText(finding.card) + ": ";
            // An empty table marks a finding in a card's chain, which is named by its event;
            // otherwise the name of the table stands in its place.
            context.out << (finding.table.empty() ? records::eventName(finding.card, finding.event) : finding.table) << ": "
                        << card << finding.what << '\n';
        }
        if (findings.empty()) {
            context.out << "Audit: " << what << " hold.\n";
            return 0;
        }
        context.out << "Audit: " << findings.size() << (findings.size() == 1 ? " finding" : " findings")
                    << " in " << what << ".\n";
        return 1;
    });
}

int exportCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"export", usage::exportEvent, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 2, 2, arguments.positional.empty() ? "EVENT and FOLDER" : "FOLDER");
        auto store = openRecords("export", context);
        const records::EventRef ref = records::findEvent(*store, arguments.positional[0]);
        const records::Event event = *store->event(ref);
        // The folder has to be written first: for an approved certificate, the step below files it
        // into the path returned here. The draft is handed over as a function that paints it from
        // the event's record, so it costs nothing unless it is called for.
        const auto folder = records::exportEvent(event, arguments.positional[1]);
        // An approved certificate goes out as the history keeps it, with its draft beside it.
        if (const auto review = records::reviewOf(*store, ref); review && review->certificate)
            records::fileApprovedCertificate(folder, *review->certificate,
                                             [&] { return autocal::certificatePdf(autocal::parseRecordJson(*event.recordJson)); });
        context.out << "Wrote " << folder.string() << ".\n";
        return 0;
    });
}

} // namespace cli
