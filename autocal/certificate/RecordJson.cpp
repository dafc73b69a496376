// record.json: what a run measured and decided, in a form other programs can read.
#include "Record.h"

#include "Conformity.h"
#include "JsonFields.h"
#include "HexText.h"
#include "Ranges.h"
#include "RunInputs.h"
#include "StandardsFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace autocal {
namespace {

// The words must stay the same as those in Steps and IntermediateSteps below, by which
// parseRecordJson turns them back into steps. A word changed in one place only makes new records
// unreadable.
const char *stepText(Step step)
{
    switch (step) {
    case Step::MinScale: return "minScale";
    case Step::FullScale: return "fullScale";
    case Step::Intermediate: return "intermediate";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so that a
    // compiler can warn when a new step has no word.
    return "minScale";
}

// Pairs with the Phases table in the same way: each word written here is looked up there on
// reading.
const char *phaseText(Phase phase)
{
    switch (phase) {
    case Phase::AsFound: return "asFound";
    case Phase::Search: return "search";
    case Phase::AsLeft: return "asLeft";
    }
    return "asFound";
}

// Pairs with Verdicts, which knows all four words, and with Judgements, which leaves out "notRun".
const char *verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass: return "pass";
    case Verdict::Fail: return "fail";
    case Verdict::Indeterminate: return "indeterminate";
    case Verdict::NotRun: return "notRun";
    }
    return "notRun";
}

// An absent value is written as null and its key stays, so every step and reading object has the
// same keys whether or not a value was measured.
QJsonValue optionalNumber(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// JSON has no infinity: infinitely many degrees of freedom (no Type A) are null beside a
// coverage factor.
QJsonValue freedomValue(const std::optional<double> &freedom)
{
    return freedom && std::isfinite(*freedom) ? QJsonValue(*freedom) : QJsonValue(QJsonValue::Null);
}

QJsonValue optionalInt(const std::optional<int> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue optionalVerdict(const std::optional<Verdict> &verdict)
{
    return verdict ? QJsonValue(verdictText(*verdict)) : QJsonValue(QJsonValue::Null);
}

// Describes one end of a channel's range. readStep reads these same keys back, so a key renamed
// here must be renamed there, and RecordFormat thought of, since older records keep the old name.
QJsonObject stepObject(const StepResult &step)
{
    return {{"asFoundError", optionalNumber(step.asFoundError)},
            {"asFoundUncertainty", optionalNumber(step.asFoundUncertainty)},
            {"asFoundVerdict", optionalVerdict(step.asFoundVerdict)},
            {"trim", optionalInt(step.trim)},
            {"asLeftError", optionalNumber(step.asLeftError)},
            {"asLeftUncertainty", optionalNumber(step.asLeftUncertainty)},
            {"asLeftVerdict", optionalVerdict(step.asLeftVerdict)}};
}

// A point between the ends: its index and nominal value, its results as an end's without a trim.
QJsonObject intermediateObject(const IntermediatePoint &point)
{
    // The results lie flat beside "point" and "nominal", not in an object of their own; that is
    // why parseRecordJson can hand the whole point to readStep.
    QJsonObject object = stepObject(point.result);
    object.remove(QStringLiteral("trim"));
    object.insert(QStringLiteral("point"), point.index);
    object.insert(QStringLiteral("nominal"), point.nominal);
    return object;
}

QJsonValue readingVerdict(const Reading &reading, double limit)
{
    // Search readings are taken at trial words on the way to a trim; nothing is judged by them.
    if (reading.phase == Phase::Search)
        return QJsonValue::Null;
    // The verdict is worked out at writing from the reading's own verdict, its deviation and the
    // run's limit: a value of 5.25 at a target of 5 is judged by 0.25. The sign is kept in what
    // stepVerdict gets.
    return verdictText(stepVerdict(reading.verdict, reading.value - reading.target, limit));
}

// These are keys of the format and not display text: "lab file" is stored with its space, and
// LimitSources must hold the same spelling.
const char *limitSourceKey(LimitSource source)
{
    switch (source) {
    case LimitSource::Default: return "default";
    case LimitSource::LabFile: return "lab file";
    case LimitSource::Run: return "run";
    }
    return "default";
}

// Each figure of the budget is stored as it was computed, the combined and expanded ones included,
// so that readBudget takes them over and recomputes nothing.
QJsonObject budgetObject(const UncertaintyBudget &b)
{
    return {{"target", b.target},           {"meterRange", b.meterRange}, {"accuracy", QString::fromStdString(b.accuracy)},
            {"fromAccuracy", b.fromAccuracy}, {"typeA", b.typeA},           {"resolution", b.resolution},
            {"readings", b.readings},         {"combined", b.combined},     {"coverageFactor", b.coverageFactor},
            {"effectiveDegreesOfFreedom", freedomValue(b.effectiveDegreesOfFreedom)}, {"expanded", b.expanded}};
}

// Turns an empty text into null. The readers of such fields turn null back into an empty text, so
// the two states never need telling apart.
QJsonValue optionalText(const std::string &text)
{
    return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(text));
}

// Holds the ends only: a reading marked "intermediate" in the "readings" list finds no match here,
// as it belongs in "intermediateReadings".
const std::pair<const char *, Step> Steps[] = {{"minScale", Step::MinScale}, {"fullScale", Step::FullScale}};
// A table of one, so that the list of readings between the ends accepts no other step.
const std::pair<const char *, Step> IntermediateSteps[] = {{"intermediate", Step::Intermediate}};
const std::pair<const char *, Phase> Phases[] = {
    {"asFound", Phase::AsFound}, {"search", Phase::Search}, {"asLeft", Phase::AsLeft}};
const std::pair<const char *, Verdict> Verdicts[] = {
    {"pass", Verdict::Pass}, {"fail", Verdict::Fail}, {"indeterminate", Verdict::Indeterminate}, {"notRun", Verdict::NotRun}};
// The kind is kept in RunResult as the flag verifyOnly, so "verify" maps to true and "auto" to
// false.
const std::pair<const char *, bool> Kinds[] = {{"auto", false}, {"verify", true}};
const std::pair<const char *, LimitSource> LimitSources[] = {
    {"default", LimitSource::Default}, {"lab file", LimitSource::LabFile}, {"run", LimitSource::Run}};
// A judged result is decided; "notRun" belongs to channels and runs only.
const std::pair<const char *, Verdict> Judgements[] = {
    {"pass", Verdict::Pass}, {"fail", Verdict::Fail}, {"indeterminate", Verdict::Indeterminate}};

// Null means that nothing was judged and gives an empty optional; any other value has to be one of
// the table's words. The table's size is deduced from the array, so a caller passes the array
// itself and not a pointer to it.
template <size_t N>
std::optional<Verdict> optionalChoice(const JsonFields &fields, const char *key, const std::pair<const char *, Verdict> (&choices)[N])
{
    if (fields.value(key).isNull())
        return std::nullopt;
    return fields.choice(key, choices);
}

uint32_t hexField(const JsonFields &fields, const char *key, uint32_t maximum)
{
    const std::string text = fields.string(key);
    bool ok = false;
    // Base 16 takes the digits with or without a leading "0x". "E800" gives 59392, which fits a
    // maximum of 0xFFFF; "1E800" gives 124928 and is refused by the comparison below. That bound
    // is what lets callers narrow the result to 16 bits without losing digits.
    const uint32_t value = QString::fromStdString(text).toUInt(&ok, 16);
    if (!ok || text.empty() || value > maximum)
        throw std::runtime_error("field " + fields.where() + "." + key + " is not a hexadecimal number");
    return value;
}

// Format 1 knew no uncertainties and verdicts per step. A point between the ends has no trim.
StepResult readStep(const JsonFields &step, int format, bool trimmed = true)
{
    // Fields that are not read stay empty optionals: the trim of a point between the ends, and the
    // uncertainties and verdicts of a format 1 record. Asking for the trim of such a point would
    // be wrong, since intermediateObject removes the key.
    StepResult result;
    result.asFoundError = step.optionalNumber("asFoundError");
    // A trim is a 16-bit word, hence the bounds 0 to 65535, both included.
    if (trimmed)
        result.trim = step.optionalInteger("trim", 0, 65535);
    result.asLeftError = step.optionalNumber("asLeftError");
    if (format >= 2) {
        result.asFoundUncertainty = step.optionalNumber("asFoundUncertainty");
        result.asLeftUncertainty = step.optionalNumber("asLeftUncertainty");
        result.asFoundVerdict = optionalChoice(step, "asFoundVerdict", Judgements);
        result.asLeftVerdict = optionalChoice(step, "asLeftVerdict", Judgements);
    }
    return result;
}

TestLimit readLimit(const JsonFields &limit)
{
    TestLimit result;
    result.value = limit.number("value");
    result.source = limit.choice("source", LimitSources);
    // recordJson writes an empty origin as null, so null leaves the origin empty here.
    if (!limit.value("origin").isNull())
        result.origin = limit.string("origin");
    return result;
}

// Records from before k followed the degrees of freedom have none; null is infinitely many.
std::optional<double> readFreedom(const JsonFields &fields)
{
    // Three cases are told apart. A missing key gives nothing, null gives infinity and a number
    // such as 12.5 gives itself. The key's presence must be tested first, or an old record would
    // seem to state infinitely many degrees.
    if (!fields.has("effectiveDegreesOfFreedom"))
        return std::nullopt;
    return fields.optionalNumber("effectiveDegreesOfFreedom").value_or(std::numeric_limits<double>::infinity());
}

UncertaintyBudget readBudget(const JsonFields &b)
{
    UncertaintyBudget budget;
    budget.target = b.number("target");
    budget.meterRange = b.number("meterRange");
    budget.accuracy = b.string("accuracy");
    budget.fromAccuracy = b.number("fromAccuracy");
    budget.typeA = b.number("typeA");
    budget.resolution = b.number("resolution");
    budget.readings = b.integer("readings", 0, 1'000'000);
    budget.combined = b.number("combined");
    budget.coverageFactor = b.number("coverageFactor");
    budget.effectiveDegreesOfFreedom = readFreedom(b);
    budget.expanded = b.number("expanded");
    return budget;
}

QJsonObject meterObject(const RunResult &result)
{
    QJsonObject meter{{"identity", QString::fromStdString(result.meterIdentity)},
                      {"resource", QString::fromStdString(result.meterResource)},
                      {"nplc", result.spec.nplc},
                      {"scanner", result.spec.scanner}};
    // The four keys of the standing are written together or not at all. readStanding takes the
    // presence of "serial" as the sign that the other three are there, so "serial" must not be
    // written alone.
    if (const auto &standing = result.meterStanding) {
        meter.insert("serial", QString::fromStdString(standing->serial));
        // A meter with a standing but no standard gets null here, which differs from having no
        // standing, where the key is missing.
        meter.insert("standard", standing->standard ? QJsonValue(standardObject(*standing->standard))
                                                    : QJsonValue(QJsonValue::Null));
        meter.insert("overdue", standing->overdue);
        meter.insert("traceable", standing->traceable);
    }
    return meter;
}

QJsonValue storeObject(const std::optional<StoreSeal> &seal)
{
    if (!seal)
        return QJsonValue::Null;
    // A seal that exists but whose store was not reached is still an object, with null for its
    // event and hash; only a missing seal makes the whole field null.
    return QJsonObject{{"event", optionalText(seal->event)},
                       {"settleHash", optionalText(seal->settleHash)},
                       {"nextDue", optionalText(seal->nextDue)}};
}

// Records from before the store sealed events have no "store"; null: the run kept no record.
std::optional<StoreSeal> readStore(const JsonFields &root)
{
    if (!root.has("store") || root.value("store").isNull())
        return std::nullopt;
    const JsonFields store = root.object("store");
    // Undoes optionalText: null becomes an empty text, and anything else must be a string.
    const auto text = [&](const char *key) { return store.value(key).isNull() ? std::string() : store.string(key); };
    StoreSeal seal{text("event"), text("settleHash"), text("nextDue")};
    // The event and its hash come as a pair. With a hash but no event both sides are true, with an
    // event but no hash both are false, and either way the record is refused. The next due date is
    // not part of this test, as it may be empty for a store that was reached.
    if (seal.reached() == seal.event.empty())
        throw std::runtime_error("fields store.event and store.settleHash must both be given or both be null");
    return seal;
}

// Records from before the registry say nothing of the meter as a reference.
std::optional<MeterStanding> readStanding(const JsonFields &meter)
{
    // "serial" stands for the whole group: once it is there, the standard, "overdue" and
    // "traceable" are read as well.
    if (!meter.has("serial"))
        return std::nullopt;
    MeterStanding standing;
    standing.serial = meter.string("serial");
    const QJsonValue standard = meter.value("standard");
    if (standard.isObject()) {
        try {
            // The path of the field goes along, so that a message from inside the standard can
            // name its place in the record.
            standing.standard = standardFromObject(standard.toObject(), meter.where() + ".standard");
        } catch (const StandardError &error) {
            // Thrown again as std::runtime_error with the word "field" in front, so that it reads
            // like the other messages and keeps the exception type parseRecordJson promises.
            throw std::runtime_error(std::string("field ") + error.what());
        }
    } else if (!standard.isNull()) {
        throw std::runtime_error("field " + meter.where() + ".standard is not an object or null");
    }
    standing.overdue = meter.boolean("overdue");
    standing.traceable = meter.boolean("traceable");
    return standing;
}

QJsonObject traceabilityObject(const Traceability &traceability)
{
    return {{"partial", traceability.partial},
            {"cardChannels", traceability.cardChannels},
            {"traceable", traceability.traceable},
            {"reason", QString::fromStdString(traceability.reason)}};
}

// Records from before records stated it have none: traceabilityOf assesses their run.
std::optional<Traceability> readTraceability(const JsonFields &root)
{
    if (!root.has("traceability"))
        return std::nullopt;
    const JsonFields t = root.object("traceability");
    Traceability traceability{t.boolean("partial"), t.integer("cardChannels", 0, ChannelCapacity), t.boolean("traceable"),
                              t.string("reason")};
    // A reason explains why a run is not traceable. True with a reason and false without one both
    // make the two sides differ, and such a record is refused instead of passing on a
    // contradiction.
    if (traceability.traceable != traceability.reason.empty())
        throw std::runtime_error("field traceability.reason must be empty exactly when traceability.traceable is true");
    return traceability;
}

} // namespace

// Builds the lists of channels, readings, results and budgets first, then the object that holds
// them, and last the two fields that only a run with points between the ends has. What can be
// derived, such as the range's text and unit or a reading's error, is written for other programs;
// parseRecordJson does not take it back.
std::string recordJson(const RunResult &result, const RecordInfo &info)
{
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(result.spec.range);
    QJsonArray channels;
    for (int channel : result.spec.channels)
        channels.append(channel);

    // The readings between the ends have a list of their own, which readers that know only the
    // ends pass over.
    QJsonArray readings, intermediateReadings;
    for (const Reading &r : result.readings) {
        // The error is always value minus target, so a reading above its target has a positive
        // one. The degrees of freedom are given only beside a coverage factor; without one their
        // null must not be taken for infinity.
        QJsonObject reading{{"channel", r.channel},
                            {"step", stepText(r.step)},
                            {"phase", phaseText(r.phase)},
                            {"word", r.word},
                            {"target", r.target},
                            {"value", r.value},
                            {"error", r.value - r.target},
                            {"uncertainty", optionalNumber(r.uncertainty)},
                            {"coverageFactor", optionalNumber(r.coverageFactor)},
                            {"effectiveDegreesOfFreedom",
                             r.coverageFactor ? freedomValue(r.effectiveDegreesOfFreedom) : QJsonValue(QJsonValue::Null)},
                            {"verdict", readingVerdict(r, result.limit.value)}};
        if (r.step == Step::Intermediate) {
            // Only readings between the ends carry their point's number; for the others the step
            // alone names the place.
            reading.insert(QStringLiteral("point"), r.point);
            intermediateReadings.append(reading);
        } else {
            readings.append(reading);
        }
    }

    QJsonArray results;
    for (const ChannelResult &c : result.channels) {
        QJsonObject row{{"channel", c.channel},
                        {"minScale", stepObject(c.minScale)},
                        {"fullScale", stepObject(c.fullScale)},
                        {"verdict", verdictText(c.verdict)},
                        {"diagnosis", QString::fromStdString(c.diagnosis)}};
        // The key is added only when there are such points, so a channel measured at its ends
        // keeps the shape it had before them.
        if (!c.intermediate.empty()) {
            QJsonArray between;
            for (const IntermediatePoint &point : c.intermediate)
                between.append(intermediateObject(point));
            row.insert(QStringLiteral("intermediate"), between);
        }
        results.append(row);
    }

    QJsonArray budgets;
    for (const UncertaintyBudget &budget : result.budgets)
        budgets.append(budgetObject(budget));

    // QJsonObject keeps its keys sorted, so the order of this list does not show in the text. The
    // traceability comes from info when it is set, as writeRecord does, and is otherwise assessed
    // from the result, so the field is present either way.
    QJsonObject record{
        {"format", RecordFormat},
        {"certificateNumber", QString::fromStdString(info.certificateNumber)},
        {"programVersion", QString::fromStdString(info.programVersion)},
        {"kind", result.spec.verifyOnly ? "verify" : "auto"},
        {"card", QJsonObject{{"model", QString::fromStdString(info.cardModel)},
                             {"deviceId", QString::fromStdString(cardmodel::hexText(result.spec.deviceId))},
                             {"cardBase", QString::fromStdString(cardmodel::hexText(result.spec.cardBase))},
                             {"calBase", QString::fromStdString(cardmodel::hexText(result.spec.calBase))},
                             {"pciSlot", QString::fromStdString(info.pciSlot)}}},
        {"range", QJsonObject{{"index", result.spec.range},
                              {"text", QString::fromStdString(cardmodel::rangeText(result.spec.range))},
                              {"unit", QString::fromStdString(cardmodel::rangeUnit(result.spec.range))},
                              {"minimum", ends.minimum},
                              {"maximum", ends.maximum}}},
        {"channels", channels},
        {"meter", meterObject(result)},
        {"operator", QString::fromStdString(info.operatorName)},
        {"operatorLogin", QString::fromStdString(info.operatorLogin)},
        {"laboratory", QJsonObject{{"name", QString::fromStdString(info.laboratory.name)},
                                   {"address", QString::fromStdString(info.laboratory.address)}}},
        {"environment", QJsonObject{{"temperature", optionalNumber(info.environment.temperature)},
                                    {"humidity", optionalNumber(info.environment.humidity)}}},
        {"startUtc", QString::fromStdString(result.startUtc)},
        {"endUtc", QString::fromStdString(result.endUtc)},
        {"limit", QJsonObject{{"value", result.limit.value},
                              {"unit", QString::fromStdString(cardmodel::rangeUnit(result.spec.range))},
                              {"source", limitSourceKey(result.limit.source)},
                              {"origin", optionalText(result.limit.origin)}}},
        {"decisionRule", QString::fromStdString(decisionRuleText(result))},
        {"coverageFactor", result.coverageFactor},
        {"budgets", budgets},
        {"readings", readings},
        {"results", results},
        {"verdict", verdictText(result.verdict)},
        {"returnedAsFound", result.returnedAsFound},
        {"failure", QString::fromStdString(result.failure)},
        {"store", storeObject(info.store)},
        {"traceability", traceabilityObject(info.traceability.value_or(assessTraceability(result)))},
    };
    // A run at the ends only reads as every record before points between them did.
    if (result.spec.points > 2) {
        // The count includes both ends: a run of 5 points has 3 between them, numbered 1 to 3. Two
        // points is the case that is left unsaid.
        record.insert(QStringLiteral("points"), result.spec.points);
        record.insert(QStringLiteral("intermediateReadings"), intermediateReadings);
    }
    // The certificate's hash is taken over exactly this text, indentation included, so a change of
    // layout alone changes the hash of the records written after it.
    return QJsonDocument(record).toJson(QJsonDocument::Indented).toStdString();
}

// Checks the text from the outside in: valid JSON, an object, a known format, then field by field.
// The format decides which fields are asked for, and the number of points must be known before the
// readings and results, whose bounds depend on it. The first field that does not fit ends the
// reading with an exception, so no half-filled record is returned.
Record parseRecordJson(const std::string &text)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw std::runtime_error("not JSON: " + parseError.errorString().toStdString() + " at character " +
                                 std::to_string(parseError.offset));
    if (!document.isObject())
        throw std::runtime_error("not a record: the document is not a JSON object");
    const JsonFields root(document.object(), "");

    // Format 1 had no uncertainties, no certificate number, lab or environment, and
    // a "tolerance" where format 2 has "limit": it reads as a limit set for its run.
    const int format = root.integer("format", 1, 1'000'000);
    // Must come before any other field is read: a newer format may lack or redefine fields, and
    // would then be reported as damaged instead of newer. The upper bound above is wide so that,
    // say, format 3 gets as far as this test.
    if (format > RecordFormat)
        throw NewerRecordError("made by a newer program (record format " + std::to_string(format) +
                               "; this program reads format " + std::to_string(RecordFormat) + ")");

    Record record;
    RunResult &result = record.result;
    record.info.programVersion = root.string("programVersion");
    record.info.operatorName = root.string("operator");
    if (format >= 2) {
        // Fields that came with format 2 are asked for only here; in a format 1 record they stay
        // empty, and readRecord supplies a certificate number from the event's folder where it
        // can.
        record.info.certificateNumber = root.string("certificateNumber");
        // Records from before approvals name who was to authorise; later ones the operator's login.
        if (root.has("authorisedBy"))
            record.info.authorisedBy = root.string("authorisedBy");
        if (root.has("operatorLogin"))
            record.info.operatorLogin = root.string("operatorLogin");
        const JsonFields laboratory = root.object("laboratory");
        record.info.laboratory = {laboratory.string("name"), laboratory.string("address")};
        const JsonFields environment = root.object("environment");
        record.info.environment = {environment.optionalNumber("temperature"), environment.optionalNumber("humidity")};
    }
    result.spec.verifyOnly = root.choice("kind", Kinds);

    const JsonFields card = root.object("card");
    record.info.cardModel = card.string("model");
    // The device identifier may use all 32 bits, while the two base addresses are held in 16, so
    // their maximum makes the casts below exact.
    result.spec.deviceId = hexField(card, "deviceId", 0xFFFFFFFF);
    result.spec.cardBase = static_cast<uint16_t>(hexField(card, "cardBase", 0xFFFF));
    result.spec.calBase = static_cast<uint16_t>(hexField(card, "calBase", 0xFFFF));
    if (format >= 2)
        record.info.pciSlot = card.string("pciSlot");

    // The index alone settles the range; its text, unit and ends follow from it and are not read.
    result.spec.range = root.object("range").integer("index", 0, cardmodel::rangeCount - 1);
    const QJsonArray channels = root.array("channels");
    for (const QJsonValue &channel : channels) {
        // Anything but a number turns into -1. A fraction such as 2.5 differs from its whole part
        // 2, and both are refused, as is a number of ChannelCapacity or more.
        const double n = channel.toDouble(-1);
        if (!channel.isDouble() || n != static_cast<int>(n) || n < 0 || n >= ChannelCapacity)
            throw std::runtime_error("field channels holds something that is not a channel number");
        result.spec.channels.push_back(static_cast<int>(n));
    }

    const JsonFields meter = root.object("meter");
    result.meterIdentity = meter.string("identity");
    result.meterResource = meter.string("resource");
    result.spec.nplc = meter.number("nplc");
    result.spec.scanner = meter.boolean("scanner");
    result.meterStanding = readStanding(meter);

    result.startUtc = root.string("startUtc");
    result.endUtc = root.string("endUtc");
    if (format >= 2) {
        result.limit = readLimit(root.object("limit"));
        root.string("decisionRule"); // follows from the results; read for its type alone
        result.coverageFactor = root.number("coverageFactor");
        for (const JsonFields &budget : root.objects("budgets"))
            result.budgets.push_back(readBudget(budget));
    } else {
        result.limit = {root.number("tolerance"), LimitSource::Run, {}};
    }

    // Records from before points between the ends have none: the ends are their two points.
    result.spec.points = root.has("points") ? root.integer("points", MinPoints, MaxPoints) : MinPoints;
    std::vector<JsonFields> readings = root.objects("readings");
    // Marks where the ends' readings stop in the joined list. With 8 of them, indexes 0 to 7 are
    // matched against Steps and those from 8 on against IntermediateSteps, so each list admits
    // only its own steps. It must be taken before the insertion below.
    const size_t endReadings = readings.size();
    if (result.spec.points > 2) {
        const std::vector<JsonFields> between = root.objects("intermediateReadings");
        readings.insert(readings.end(), between.begin(), between.end());
    }
    for (size_t i = 0; i < readings.size(); ++i) {
        const JsonFields &r = readings[i];
        Reading reading;
        reading.channel = r.integer("channel", 0, ChannelCapacity - 1);
        reading.step = i < endReadings ? r.choice("step", Steps) : r.choice("step", IntermediateSteps);
        // Points between the ends count from 1 to points - 2, so 1 to 3 for a run of 5.
        if (reading.step == Step::Intermediate)
            reading.point = r.integer("point", 1, result.spec.points - 2);
        reading.phase = r.choice("phase", Phases);
        reading.word = r.integer("word", 0, 65535);
        reading.target = r.number("target");
        reading.value = r.number("value");
        // Search readings are never judged, and format 1 had no uncertainties, so for both these
        // fields keep their defaults.
        if (format >= 2 && reading.phase != Phase::Search) {
            reading.uncertainty = r.optionalNumber("uncertainty");
            // The degrees of freedom are read only beside a coverage factor. Without this test the
            // null written for a reading that has none would come back as infinity.
            if (r.has("coverageFactor") && !r.value("coverageFactor").isNull()) {
                reading.coverageFactor = r.number("coverageFactor");
                reading.effectiveDegreesOfFreedom = readFreedom(r);
            }
            reading.verdict = optionalChoice(r, "verdict", Judgements);
        }
        result.readings.push_back(reading);
    }
    for (const JsonFields &c : root.objects("results")) {
        ChannelResult channel;
        channel.channel = c.integer("channel", 0, ChannelCapacity - 1);
        channel.minScale = readStep(c.object("minScale"), format);
        channel.fullScale = readStep(c.object("fullScale"), format);
        if (result.spec.points > 2) {
            for (const JsonFields &point : c.objects("intermediate")) {
                IntermediatePoint between;
                between.index = point.integer("point", 1, result.spec.points - 2);
                between.nominal = point.number("nominal");
                // The point itself is passed, since its results lie beside its index and nominal
                // value; false keeps readStep from asking for a trim.
                between.result = readStep(point, format, false);
                channel.intermediate.push_back(between);
            }
        }
        // Channels and the run may be "notRun", so they use Verdicts, where single results use
        // Judgements.
        channel.verdict = c.choice("verdict", Verdicts);
        channel.diagnosis = c.string("diagnosis");
        result.channels.push_back(channel);
    }
    result.verdict = root.choice("verdict", Verdicts);
    // Records from before the card was described as returned have none: their results are as left.
    result.returnedAsFound = root.has("returnedAsFound") && root.boolean("returnedAsFound");
    result.failure = root.string("failure");
    if (format >= 2)
        record.info.store = readStore(root);
    // Read for either format: a record without the field leaves it empty. The text's hash is not
    // set here either; readRecord adds it, as it holds the text of the file.
    record.info.traceability = readTraceability(root);
    return record;
}

} // namespace autocal
