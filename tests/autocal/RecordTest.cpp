/*
 * Checks the JSON form of a calibration run in both directions: sample runs are written with
 * recordJson and inspected by dotted path, then read back with parseRecordJson and compared field
 * by field. Tests of older, incomplete or contradictory records start from a good record, edit its
 * parsed JSON and feed the text back to the parser, which must either fill the gaps or throw. The
 * tests on the TempHistory fixture go through the history folder instead, where an entry has to be
 * begun before a record can be written or read in it. Two tables of paths and types serve as the
 * reference for what a record may hold.
 */
#include "PdfText.h"
#include "Record.h"
#include "SampleRuns.h"
#include "TempHistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

using sample::Card;
using sample::parsed;

namespace {

// The value at a dotted path ("card.deviceId", "readings.0.verdict").
QJsonValue at(const QJsonObject &root, const QString &path)
{
    // Each part of the path replaces v by one of its children. A part that does not fit, such as a
    // missing key or an index past the end, turns v into an undefined value instead of failing,
    // and the remaining parts keep it undefined.
    QJsonValue v = root;
    for (const QString &part : path.split(QLatin1Char('.'))) {
        bool index = false;
        // toInt reports through index whether the part is a number, so in "readings.0.verdict" the
        // 0 picks a list item while the other parts are looked up as keys. An object key made of
        // digits alone could not be reached this way.
        const int i = part.toInt(&index);
        v = index ? v.toArray().at(i) : v.toObject().value(part);
    }
    return v;
}

// The OrNull types accept an explicit null but not a missing field, because Qt keeps null and
// undefined values apart.
enum class Type { String, Number, Integer, Bool, Array, Object, NumberOrNull, IntegerOrNull, StringOrNull };

bool hasType(const QJsonValue &v, Type type)
{
    const bool integer = v.isDouble() && v.toDouble() == static_cast<long long>(v.toDouble());
    switch (type) {
    case Type::String: return v.isString();
    case Type::Number: return v.isDouble();
    case Type::Integer: return integer;
    case Type::Bool: return v.isBool();
    case Type::Array: return v.isArray();
    case Type::Object: return v.isObject();
    case Type::NumberOrNull: return v.isDouble() || v.isNull();
    case Type::IntegerOrNull: return integer || v.isNull();
    case Type::StringOrNull: return v.isString() || v.isNull();
    }
    // Every enumerator returns inside the switch; this line gives the function a value for its
    // remaining path.
    return false;
}

// Every field the manual's record.json tables (docs/history.md) document, with its type.
const std::vector<std::pair<QString, Type>> DocumentedFields{
    {"format", Type::Integer},
    {"certificateNumber", Type::String},
    {"programVersion", Type::String},
    {"kind", Type::String},
    {"card", Type::Object},
    {"card.model", Type::String},
    {"card.deviceId", Type::String},
    {"card.cardBase", Type::String},
    {"card.calBase", Type::String},
    {"card.pciSlot", Type::String},
    {"range", Type::Object},
    {"range.index", Type::Integer},
    {"range.text", Type::String},
    {"range.unit", Type::String},
    {"range.minimum", Type::Number},
    {"range.maximum", Type::Number},
    {"channels", Type::Array},
    {"channels.0", Type::Integer},
    {"meter", Type::Object},
    {"meter.identity", Type::String},
    {"meter.resource", Type::String},
    {"meter.nplc", Type::Number},
    {"meter.scanner", Type::Bool},
    {"meter.serial", Type::String},
    {"meter.standard", Type::Object},
    {"meter.standard.serial", Type::String},
    {"meter.standard.certificate", Type::String},
    {"meter.standard.calibrated", Type::String},
    {"meter.standard.due", Type::String},
    {"meter.standard.accuracy", Type::Array},
    {"meter.standard.accuracy.0", Type::String},
    {"meter.overdue", Type::Bool},
    {"meter.traceable", Type::Bool},
    {"operator", Type::String},
    {"operatorLogin", Type::String},
    {"laboratory", Type::Object},
    {"laboratory.name", Type::String},
    {"laboratory.address", Type::String},
    {"environment", Type::Object},
    {"environment.temperature", Type::NumberOrNull},
    {"environment.humidity", Type::NumberOrNull},
    {"startUtc", Type::String},
    {"endUtc", Type::String},
    {"limit", Type::Object},
    {"limit.value", Type::Number},
    {"limit.unit", Type::String},
    {"limit.source", Type::String},
    {"limit.origin", Type::StringOrNull},
    {"decisionRule", Type::String},
    {"coverageFactor", Type::Number},
    {"budgets", Type::Array},
    {"budgets.0", Type::Object},
    {"budgets.0.target", Type::Number},
    {"budgets.0.meterRange", Type::Number},
    {"budgets.0.accuracy", Type::String},
    {"budgets.0.fromAccuracy", Type::Number},
    {"budgets.0.typeA", Type::Number},
    {"budgets.0.resolution", Type::Number},
    {"budgets.0.readings", Type::Integer},
    {"budgets.0.combined", Type::Number},
    {"budgets.0.coverageFactor", Type::Number},
    {"budgets.0.expanded", Type::Number},
    {"budgets.0.effectiveDegreesOfFreedom", Type::NumberOrNull},
    {"returnedAsFound", Type::Bool},
    {"readings", Type::Array},
    {"readings.0", Type::Object},
    {"readings.0.channel", Type::Integer},
    {"readings.0.step", Type::String},
    {"readings.0.phase", Type::String},
    {"readings.0.word", Type::Integer},
    {"readings.0.target", Type::Number},
    {"readings.0.value", Type::Number},
    {"readings.0.error", Type::Number},
    {"readings.0.uncertainty", Type::NumberOrNull},
    {"readings.0.coverageFactor", Type::NumberOrNull},
    {"readings.0.effectiveDegreesOfFreedom", Type::NumberOrNull},
    {"readings.0.verdict", Type::StringOrNull},
    {"results", Type::Array},
    {"results.0", Type::Object},
    {"results.0.channel", Type::Integer},
    {"results.0.minScale", Type::Object},
    {"results.0.minScale.asFoundError", Type::NumberOrNull},
    {"results.0.minScale.asFoundUncertainty", Type::NumberOrNull},
    {"results.0.minScale.asFoundVerdict", Type::StringOrNull},
    {"results.0.minScale.trim", Type::IntegerOrNull},
    {"results.0.minScale.asLeftError", Type::NumberOrNull},
    {"results.0.minScale.asLeftUncertainty", Type::NumberOrNull},
    {"results.0.minScale.asLeftVerdict", Type::StringOrNull},
    {"results.0.fullScale", Type::Object},
    {"results.0.fullScale.asFoundError", Type::NumberOrNull},
    {"results.0.fullScale.asFoundUncertainty", Type::NumberOrNull},
    {"results.0.fullScale.asFoundVerdict", Type::StringOrNull},
    {"results.0.fullScale.trim", Type::IntegerOrNull},
    {"results.0.fullScale.asLeftError", Type::NumberOrNull},
    {"results.0.fullScale.asLeftUncertainty", Type::NumberOrNull},
    {"results.0.fullScale.asLeftVerdict", Type::StringOrNull},
    {"results.0.verdict", Type::String},
    {"results.0.diagnosis", Type::String},
    {"verdict", Type::String},
    {"failure", Type::String},
    {"store", Type::Object},
    {"store.event", Type::StringOrNull},
    {"store.settleHash", Type::StringOrNull},
    {"store.nextDue", Type::StringOrNull},
    {"traceability", Type::Object},
    {"traceability.partial", Type::Bool},
    {"traceability.cardChannels", Type::Integer},
    {"traceability.traceable", Type::Bool},
    {"traceability.reason", Type::String},
};

// The fields only a record of a run at more than the two ends holds.
const std::vector<std::pair<QString, Type>> PointsFields{
    {"points", Type::Integer},
    {"intermediateReadings", Type::Array},
    {"intermediateReadings.0", Type::Object},
    {"intermediateReadings.0.channel", Type::Integer},
    {"intermediateReadings.0.step", Type::String},
    {"intermediateReadings.0.point", Type::Integer},
    {"intermediateReadings.0.phase", Type::String},
    {"intermediateReadings.0.word", Type::Integer},
    {"intermediateReadings.0.target", Type::Number},
    {"intermediateReadings.0.value", Type::Number},
    {"intermediateReadings.0.error", Type::Number},
    {"intermediateReadings.0.uncertainty", Type::NumberOrNull},
    {"intermediateReadings.0.coverageFactor", Type::NumberOrNull},
    {"intermediateReadings.0.effectiveDegreesOfFreedom", Type::NumberOrNull},
    {"intermediateReadings.0.verdict", Type::StringOrNull},
    {"results.0.intermediate", Type::Array},
    {"results.0.intermediate.0", Type::Object},
    {"results.0.intermediate.0.point", Type::Integer},
    {"results.0.intermediate.0.nominal", Type::Number},
    {"results.0.intermediate.0.asFoundError", Type::NumberOrNull},
    {"results.0.intermediate.0.asFoundUncertainty", Type::NumberOrNull},
    {"results.0.intermediate.0.asFoundVerdict", Type::StringOrNull},
    {"results.0.intermediate.0.asLeftError", Type::NumberOrNull},
    {"results.0.intermediate.0.asLeftUncertainty", Type::NumberOrNull},
    {"results.0.intermediate.0.asLeftVerdict", Type::StringOrNull},
};

// Every path in a record, lists by their first item ("readings.0.step").
QStringList allPaths(const QJsonValue &value, const QString &prefix)
{
    // The result lists a container before its contents, so an object yields its own path as well
    // as those of its fields. The root has an empty prefix and adds no path of its own.
    QStringList paths;
    if (!prefix.isEmpty())
        paths << prefix;
    // The dot is put in only below the root: "card" and "deviceId" join to "card.deviceId", while
    // a top level key stays without a leading dot.
    const QString dot = prefix.isEmpty() ? QString() : prefix + QLatin1Char('.');
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            paths << allPaths(it.value(), dot + it.key());
    } else if (value.isArray() && !value.toArray().isEmpty()) {
        // Only the first item stands for the whole list, which gives paths of the same form as the
        // tables use. An empty list contributes its own path and nothing below it.
        paths << allPaths(value.toArray().first(), dot + QStringLiteral("0"));
    }
    return paths;
}

} // namespace

// A run at the ends only writes none of the fields of the points between them: its record
// reads as every record before them did.
TEST(RecordJson, HoldsEveryDocumentedFieldWithItsType)
{
    // The three runs differ in what they fill in: between them the nullable fields appear with and
    // without values, and the last one has points between the ends.
    for (const auto &record : {sample::passedRun(), sample::failedRun(), sample::fivePointRun()}) {
        // A run at the two ends has points equal to 2, so any higher number means that the record
        // must also hold the fields of PointsFields.
        const bool between = record.result.spec.points > 2;
        const QJsonObject json = parsed(autocal::recordJson(record.result, record.info));
        std::vector<std::pair<QString, Type>> fields = DocumentedFields;
        // Both tables are joined so that the loop below also asks a run at the ends for the fields
        // it must not have.
        fields.insert(fields.end(), PointsFields.begin(), PointsFields.end());
        for (const auto &[path, type] : fields) {
            const bool onlyBetween = std::any_of(PointsFields.begin(), PointsFields.end(),
                                                 [&](const auto &field) { return field.first == path; });
            // One comparison covers presence and absence. For a run at the ends,
            // "intermediateReadings" is undefined, hasType gives false, and false is what between
            // || !onlyBetween gives too; for the five point run both sides are true.
            EXPECT_EQ(hasType(at(json, path), type), between || !onlyBetween) << path.toStdString();
        }
        // This is the opposite direction: each path the writer produced has to be in one of the
        // tables. A new field in recordJson therefore fails here until it is added to a table with
        // its type.
        for (const QString &path : allPaths(json, QString()))
            EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [&](const auto &field) { return field.first == path; }))
                << path.toStdString() << " is not documented";
    }
}

// Fixes the exact wording and units of a record, which other readers of the file depend on. The
// failed run is used because it has judged and unjudged readings, a channel that could not be
// adjusted and a channel that was not run, so the null cases can be checked along with the filled
// ones.
TEST(RecordJson, SaysWhatWasMeasuredInReadableTerms)
{
    const auto record = sample::failedRun();
    const QJsonObject json = parsed(autocal::recordJson(record.result, record.info));
    // Paths with an index count from 0, so "results.6" is the seventh entry of the results. Null
    // is expected where something was not determined, whereas a text that is merely empty, such as
    // card.pciSlot, stays an empty string.
    const std::vector<std::pair<QString, QJsonValue>> expected{
        {"format", 2},
        {"certificateNumber", "48F0-E800-000012-20261216T070102Z"},
        {"kind", "auto"},
        {"limit.value", 0.0012},
        {"limit.unit", "V"},
        {"limit.source", "run"},
        {"limit.origin", QJsonValue::Null},
        {"coverageFactor", 2},
        {"card.pciSlot", ""},
        {"laboratory.name", "Kordel Test Laboratory"},
        {"laboratory.address", "1 Bench Street\n12345 Springfield"},
        {"environment.temperature", 23.4},
        {"environment.humidity", 41},
        {"operatorLogin", "ada"},
        {"meter.serial", "SIM0001"},
        {"meter.traceable", true},
        {"meter.standard.certificate", "LAB-7"},
        {"budgets.1.target", 10},
        {"budgets.1.accuracy", "VOLT:10=35+5 (the certificate of SN SIM0001)"},
        {"budgets.1.readings", 3},
        {"budgets.1.expanded", 0.000462},
        {"readings.0.uncertainty", 0.000462},
        {"readings.1.uncertainty", QJsonValue::Null},
        {"readings.0.coverageFactor", 2},
        {"readings.0.effectiveDegreesOfFreedom", 2.1e7},
        {"readings.1.coverageFactor", QJsonValue::Null},
        {"readings.3.coverageFactor", 2},
        {"readings.3.effectiveDegreesOfFreedom", QJsonValue::Null}, // infinitely many
        {"results.6.minScale.asFoundVerdict", QJsonValue::Null},
        {"results.0.minScale.asFoundVerdict", "fail"},
        {"results.0.minScale.asFoundUncertainty", 0.000462},
        {"results.0.minScale.asLeftVerdict", "pass"},
        {"results.5.minScale.asLeftVerdict", QJsonValue::Null},
        {"card.deviceId", "48F0"},
        {"card.cardBase", "E800"},
        {"card.calBase", "E400"},
        {"card.model", "Vantor-16"},
        {"range.text", "+/-10V"},
        {"range.unit", "V"},
        {"range.minimum", -10},
        {"range.maximum", 10},
        {"operator", "Ada Meyer"},
        {"readings.0.phase", "asFound"},
        {"readings.0.step", "minScale"},
        {"readings.0.verdict", "fail"},   // 21 mV off, tolerance 1.2 mV
        {"readings.1.verdict", QJsonValue::Null}, // a search reading is not judged
        {"readings.3.verdict", "pass"},
        {"results.5.verdict", "fail"},
        {"results.5.minScale.trim", QJsonValue::Null},
        {"results.6.verdict", "notRun"},
        {"verdict", "fail"},
    };
    // A missing field gives an undefined value, which is not equal to null, so the rows that
    // expect null also prove that the field was written.
    for (const auto &[path, value] : expected)
        EXPECT_EQ(at(json, path), value) << path.toStdString();
    // The error is compared within 1e-12 because -0.021 has no exact binary form; that margin is
    // far below the tolerance of 0.0012 V.
    EXPECT_NEAR(at(json, "readings.0.error").toDouble(), -0.021, 1e-12);
    EXPECT_TRUE(at(json, "results.5.diagnosis").toString().contains("stuck"));
    // The rule's text depends on the run: with uncertainties recorded it names the guard band, and
    // without them it starts with "simple acceptance", as the next test shows.
    EXPECT_TRUE(at(json, "decisionRule").toString().startsWith("guarded acceptance with guard band w = U"));
}

// Without uncertainties (a run judged against the limit alone) the record says so, and an
// environment not typed in is null rather than left out.
TEST(RecordJson, SaysWhatWasNotRecorded)
{
    auto record = sample::passedRun();
    // An environment built from nothing has no temperature and no humidity; both keys must still
    // appear in the record, each with null.
    record.info.environment = {};
    // Only the step results of the channels lose their uncertainties, as found and as left at both
    // ends. The readings and the budgets are not touched.
    for (auto &c : record.result.channels)
        for (auto *step : {&c.minScale, &c.fullScale})
            step->asFoundUncertainty = step->asLeftUncertainty = std::nullopt;
    const QJsonObject json = parsed(autocal::recordJson(record.result, record.info));
    EXPECT_EQ(at(json, "environment.temperature"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(at(json, "environment.humidity"), QJsonValue(QJsonValue::Null));
    EXPECT_TRUE(at(json, "decisionRule").toString().startsWith("simple acceptance")) << at(json, "decisionRule").toString().toStdString();
}

// A record made before approvals names who was to authorise it and no login: it still reads.
TEST(RecordJson, ReadsTheAuthoriserOfAnOlderRecord)
{
    // The variable may carry the name of the namespace because lookup of a name before :: passes
    // over variables, so sample::passedRun() still finds the namespace. After this line
    // sample.result is the variable.
    const auto sample = sample::passedRun();
    QJsonObject json = parsed(autocal::recordJson(sample.result, sample.info));
    // Taking the key out, rather than blanking it, reproduces the older layout: the parser has to
    // accept its absence and give an empty login.
    json.remove("operatorLogin");
    json.insert("authorisedBy", "Lena Voss");
    const auto back = autocal::parseRecordJson(QJsonDocument(json).toJson().toStdString());
    EXPECT_EQ(back.info.authorisedBy, "Lena Voss");
    EXPECT_EQ(back.info.operatorLogin, "");
    EXPECT_EQ(back.info.operatorName, "Ada Meyer");
}

// A record must lose nothing on its way through JSON. Each field is compared on its own, so a
// failure names the field that changed; a field added to the record needs a comparison here as
// well.
TEST(RecordJson, ReadsBackWhatItWrote)
{
    for (const auto &original : {sample::passedRun(), sample::failedRun(), sample::fivePointRun()}) {
        const auto back = autocal::parseRecordJson(autocal::recordJson(original.result, original.info));
        const auto &a = original.result;
        const auto &b = back.result;
        EXPECT_EQ(back.info.operatorName, original.info.operatorName);
        EXPECT_EQ(back.info.programVersion, original.info.programVersion);
        EXPECT_EQ(back.info.cardModel, original.info.cardModel);
        EXPECT_EQ(back.info.pciSlot, original.info.pciSlot);
        EXPECT_EQ(back.info.operatorLogin, original.info.operatorLogin);
        EXPECT_EQ(back.info.laboratory, original.info.laboratory);
        EXPECT_EQ(back.info.environment, original.info.environment);
        EXPECT_EQ(back.info.certificateNumber, original.info.certificateNumber);
        EXPECT_EQ(back.info.store, original.info.store);
        EXPECT_EQ(b.coverageFactor, a.coverageFactor);
        EXPECT_EQ(b.returnedAsFound, a.returnedAsFound);
        EXPECT_EQ(b.budgets, a.budgets);
        EXPECT_EQ(b.spec.deviceId, a.spec.deviceId);
        EXPECT_EQ(b.spec.cardBase, a.spec.cardBase);
        EXPECT_EQ(b.spec.calBase, a.spec.calBase);
        EXPECT_EQ(b.spec.range, a.spec.range);
        EXPECT_EQ(b.spec.channels, a.spec.channels);
        EXPECT_EQ(b.meterStanding, a.meterStanding);
        EXPECT_EQ(b.spec.scanner, a.spec.scanner);
        EXPECT_EQ(b.spec.verifyOnly, a.spec.verifyOnly);
        EXPECT_EQ(b.spec.points, a.spec.points);
        EXPECT_EQ(b.meterIdentity, a.meterIdentity);
        EXPECT_EQ(b.meterResource, a.meterResource);
        EXPECT_EQ(b.limit, a.limit);
        EXPECT_EQ(b.startUtc, a.startUtc);
        EXPECT_EQ(b.endUtc, a.endUtc);
        EXPECT_EQ(b.verdict, a.verdict);
        EXPECT_EQ(b.failure, a.failure);
        // The readings between the ends follow those at the ends, each list in the order taken.
        std::vector<autocal::Reading> taken = a.readings;
        // The record keeps the readings between the ends in a list of their own, and the parser
        // appends that list to the other. The partition gives the original the same order, and it
        // has to be the stable one: end, point, end, point becomes end, end, point, point with
        // each pair still in the order taken.
        std::stable_partition(taken.begin(), taken.end(),
                              [](const autocal::Reading &r) { return r.step != autocal::Step::Intermediate; });
        // The sizes are asserted rather than expected because the loop indexes both lists with the
        // same i; a shorter list would be read past its end.
        ASSERT_EQ(b.readings.size(), taken.size());
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(b.readings[i].point, taken[i].point);
            EXPECT_EQ(b.readings[i].channel, taken[i].channel);
            EXPECT_EQ(b.readings[i].step, taken[i].step);
            EXPECT_EQ(b.readings[i].phase, taken[i].phase);
            EXPECT_EQ(b.readings[i].word, taken[i].word);
            EXPECT_EQ(b.readings[i].target, taken[i].target); // exact: no digits lost
            EXPECT_EQ(b.readings[i].value, taken[i].value);
            // These are optional values, so a reading that was not judged has to come back without
            // a value and not as zero.
            EXPECT_EQ(b.readings[i].uncertainty, taken[i].uncertainty);
            EXPECT_EQ(b.readings[i].coverageFactor, taken[i].coverageFactor);
            EXPECT_EQ(b.readings[i].effectiveDegreesOfFreedom, taken[i].effectiveDegreesOfFreedom);
            EXPECT_EQ(b.readings[i].verdict, taken[i].verdict);
        }
        ASSERT_EQ(b.channels.size(), a.channels.size());
        for (size_t i = 0; i < a.channels.size(); ++i) {
            // Pointers to members let the same comparisons run for both ends, applied to the
            // original and to the copy with .*step.
            for (auto step : {&autocal::ChannelResult::minScale, &autocal::ChannelResult::fullScale}) {
                EXPECT_EQ((b.channels[i].*step).asFoundError, (a.channels[i].*step).asFoundError);
                EXPECT_EQ((b.channels[i].*step).trim, (a.channels[i].*step).trim);
                EXPECT_EQ((b.channels[i].*step).asLeftError, (a.channels[i].*step).asLeftError);
                EXPECT_EQ((b.channels[i].*step).asFoundUncertainty, (a.channels[i].*step).asFoundUncertainty);
                EXPECT_EQ((b.channels[i].*step).asLeftUncertainty, (a.channels[i].*step).asLeftUncertainty);
                EXPECT_EQ((b.channels[i].*step).asFoundVerdict, (a.channels[i].*step).asFoundVerdict);
                EXPECT_EQ((b.channels[i].*step).asLeftVerdict, (a.channels[i].*step).asLeftVerdict);
            }
            EXPECT_EQ(b.channels[i].verdict, a.channels[i].verdict);
            EXPECT_EQ(b.channels[i].diagnosis, a.channels[i].diagnosis);
            // The loop below walks both lists together, so it can only run when they have the same
            // length. For a run at the ends only, the comparison is between two empty lists.
            ASSERT_EQ(b.channels[i].intermediate.size(), a.channels[i].intermediate.size());
            for (size_t k = 0; k < a.channels[i].intermediate.size(); ++k) {
                const autocal::IntermediatePoint &x = a.channels[i].intermediate[k], &y = b.channels[i].intermediate[k];
                EXPECT_EQ(y.index, x.index);
                EXPECT_EQ(y.nominal, x.nominal);
                EXPECT_EQ(y.result.asFoundError, x.result.asFoundError);
                EXPECT_EQ(y.result.asFoundUncertainty, x.result.asFoundUncertainty);
                EXPECT_EQ(y.result.asFoundVerdict, x.result.asFoundVerdict);
                EXPECT_EQ(y.result.asLeftError, x.result.asLeftError);
                EXPECT_EQ(y.result.asLeftUncertainty, x.result.asLeftUncertainty);
                EXPECT_EQ(y.result.asLeftVerdict, x.result.asLeftVerdict);
                // The check is on whether a trim is present at all, so a stored trim of 0 would
                // fail too. Adjustment happens at the two ends; a point between them is only
                // measured.
                EXPECT_FALSE(y.result.trim);
            }
        }
    }
}

// Every row spoils one thing in a good record and gives the text that the error must contain. The
// messages name the path of the field, with list items in brackets such as results[2].fullScale,
// so that someone with a damaged file can find the place.
TEST(RecordJson, DamagedRecordsAreRefusedNamingTheField)
{
    const auto record = sample::passedRun();
    const QJsonObject good = parsed(autocal::recordJson(record.result, record.info));
    const std::vector<std::pair<std::function<void(QJsonObject &)>, std::string>> damages{
        {[](QJsonObject &o) { o.remove("limit"); }, "missing field limit"},
        {[](QJsonObject &o) { o["format"] = 3; }, "made by a newer program (record format 3; this program reads format 2)"},
        {[](QJsonObject &o) {
             // toObject returns a copy, so the changed object has to be put back under its key;
             // without the last step the record would stay undamaged and be accepted.
             QJsonObject limit = o["limit"].toObject();
             limit["source"] = "guess";
             o["limit"] = limit;
         },
         "field limit.source is not one of default, lab file, run"},
        {[](QJsonObject &o) {
             QJsonObject environment = o["environment"].toObject();
             environment["humidity"] = "41 %";
             o["environment"] = environment;
         },
         "field environment.humidity is not a number"},
        {[](QJsonObject &o) {
             // For an item in a list the copies nest: the item is taken from the list, changed,
             // put back into the list, and the list is put back into the record.
             QJsonArray budgets = o["budgets"].toArray();
             QJsonObject first = budgets[0].toObject();
             first.remove("typeA");
             budgets[0] = first;
             o["budgets"] = budgets;
         },
         "missing field budgets[0].typeA"},
        {[](QJsonObject &o) {
             QJsonArray results = o["results"].toArray();
             QJsonObject first = results[0].toObject();
             QJsonObject min = first["minScale"].toObject();
             // "notRun" is a proper verdict for a whole channel but not for a single step, where a
             // missing verdict is written as null. The parser must therefore keep two sets of
             // allowed words.
             min["asLeftVerdict"] = "notRun";
             first["minScale"] = min;
             results[0] = first;
             o["results"] = results;
         },
         "field results[0].minScale.asLeftVerdict is not one of pass, fail, indeterminate"},
        {[](QJsonObject &o) { o["format"] = "1"; }, "field format is not a number"},
        {[](QJsonObject &o) { o["kind"] = "load"; }, "field kind is not one of auto, verify"},
        {[](QJsonObject &o) {
             QJsonObject card = o["card"].toObject();
             // The G makes this no hexadecimal number, although the characters before it could be
             // read as one; the field must be refused as a whole rather than cut short to E8.
             card["cardBase"] = "E8G0";
             o["card"] = card;
         },
         "field card.cardBase is not a hexadecimal number"},
        {[](QJsonObject &o) {
             QJsonObject range = o["range"].toObject();
             // The index has to lie from 0 to 6, so 7 is the first value beyond the upper end.
             range["index"] = 7;
             o["range"] = range;
         },
         "field range.index is not a whole number from 0 to 6"},
        {[](QJsonObject &o) {
             QJsonArray readings = o["readings"].toArray();
             QJsonObject first = readings[0].toObject();
             first["phase"] = "guess";
             readings[0] = first;
             o["readings"] = readings;
         },
         "field readings[0].phase"},
        {[](QJsonObject &o) {
             QJsonArray results = o["results"].toArray();
             QJsonObject third = results[2].toObject();
             // The third result is the one damaged, which shows that the parser checks items
             // beyond the first and counts them from 0 in its message.
             third.remove("fullScale");
             results[2] = third;
             o["results"] = results;
         },
         "missing field results[2].fullScale"},
        {[](QJsonObject &o) { o["channels"] = QJsonArray{0, 16}; }, "field channels"},
        {[](QJsonObject &o) {
             QJsonObject store = o["store"].toObject();
             // The event and its hash belong together: both null says that the store was not
             // reached, while an event without a hash says nothing that can be checked.
             store["settleHash"] = QJsonValue::Null;
             o["store"] = store;
         },
         "fields store.event and store.settleHash must both be given or both be null"},
        {[](QJsonObject &o) { o["store"] = "bench-1/E800:12"; }, "field store is not an object"},
        {[](QJsonObject &o) { o["points"] = 12; }, "field points is not a whole number from 2 to 11"},
    };
    for (const auto &[damage, message] : damages) {
        // Each damage works on a fresh copy of the good record, so the rows do not add up and
        // their order does not matter.
        QJsonObject json = good;
        damage(json);
        try {
            autocal::parseRecordJson(QJsonDocument(json).toJson().toStdString());
            // Reached only when the parser did not throw, which means that a damaged record was
            // taken as good.
            ADD_FAILURE() << "accepted: " << message;
        } catch (const std::runtime_error &e) {
            // The wanted text may be just a part of the message, so a row such as "field channels"
            // leaves the rest of the wording open. An exception of a type not derived from
            // std::runtime_error is not caught here and fails the test.
            EXPECT_TRUE(contains(e.what(), message)) << e.what() << " / wanted: " << message;
        }
    }
    // Text that holds no record at all is refused in the same way: JSON cut off before its closing
    // brace, a list where an object is needed, and an empty file.
    for (const std::string &text : {std::string("{\"format\": 2"), std::string("[]"), std::string()})
        EXPECT_THROW(autocal::parseRecordJson(text), std::runtime_error) << text;
}

using Records = TempHistory;

// Goes through the folder instead of through a string: beginEntry has to come first because it
// provides the folder that writeRecord fills.
TEST_F(Records, RunLeavesRecordBlocksAndCertificateInItsEntry)
{
    const auto record = sample::passedRun();
    const auto entry = autocal::beginEntry(Card, autocal::EntryKind::Auto, record.result.asFound);
    autocal::writeRecord(entry, record.result, record.info);

    for (const char *name : {"as-found.bin", "as-left.bin", "record.json", "certificate.pdf"})
        EXPECT_TRUE(fs::is_regular_file(entry.folder / name)) << name;
    // None of the documented fields of record.json holds the as-found and as-left blocks, so
    // readRecord has to bring them in from beside the JSON; parseRecordJson has only the text to
    // work from.
    const auto back = autocal::readRecord(entry.folder / "record.json");
    EXPECT_EQ(back.result.asFound, record.result.asFound);
    EXPECT_EQ(back.result.asLeft, record.result.asLeft);
    EXPECT_EQ(back.info.operatorName, "Ada Meyer");
}

// The number names the card and the event: unique per event, found again from the event's
// folder alone, and the same on the record and the certificate.
TEST_F(Records, CertificateNumberNamesTheCardAndTheEvent)
{
    const auto record = sample::passedRun();
    // A fixed time makes the numbers predictable: 2026-12-16 at 07:01:02 becomes 20261216T070102Z.
    const auto when = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours{7} +
                      std::chrono::minutes{1} + std::chrono::seconds{2};
    // All three entries get the same second, so the time cannot tell them apart. The first two are
    // of one card and differ by the sequence, 000001 and 000002; the third is of a card with
    // another base address, whose sequence starts again at 000001.
    const auto first = autocal::beginEntry(Card, autocal::EntryKind::Auto, record.result.asFound, when);
    const auto second = autocal::beginEntry(Card, autocal::EntryKind::Verify, record.result.asFound, when);
    const auto other = autocal::beginEntry({0x48F0, 0xC800}, autocal::EntryKind::Auto, record.result.asFound, when);
    EXPECT_EQ(autocal::certificateNumber(first), "48F0-E800-000001-20261216T070102Z");
    EXPECT_EQ(autocal::certificateNumber(second), "48F0-E800-000002-20261216T070102Z");
    EXPECT_EQ(autocal::certificateNumber(other), "48F0-C800-000001-20261216T070102Z");
    // The entry is rebuilt from nothing but its folder, so this holds only if the folder's place
    // and name carry the card, the sequence and the time.
    EXPECT_EQ(autocal::certificateNumber(*autocal::entryFromFolder(second.folder)), autocal::certificateNumber(second));
    // Events kept before there were sequence numbers, two in one second.
    const struct {
        const char *folder;
        autocal::EntryKind kind;
        const char *number;
    } legacy[] = {{"20251101T090000Z-auto", autocal::EntryKind::Auto, "48F0-E800-20251101T090000Z"},
                  {"20251101T090000Z-verify-2", autocal::EntryKind::Verify, "48F0-E800-20251101T090000Z-2"}};
    for (const auto &c : legacy) {
        // The copy keeps the card of the first entry and changes what an older event has
        // differently. A sequence of 0 stands for no sequence number, and the expected time,
        // 20251101T090000Z, can only come from the folder's name. The kind is dropped from the
        // number, but a trailing -2 stays, since it alone separates two events of one second.
        autocal::HistoryEntry entry = first;
        entry.folder = first.folder.parent_path() / c.folder;
        entry.kind = c.kind;
        entry.sequence = 0;
        EXPECT_EQ(autocal::certificateNumber(entry), c.number);
    }
    // An event folder outside a card's history has no number to give.
    autocal::HistoryEntry loose = first;
    // Without a card there is neither a device nor a base address to put in front, so the answer
    // is an empty string rather than half a number.
    loose.card.reset();
    EXPECT_EQ(autocal::certificateNumber(loose), "");
}

// Reads the file unchanged up to its end. A file that cannot be opened gives an empty string,
// which the caller's check for the format line then stops on.
std::string readText(const fs::path &file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A record as an earlier version of the program wrote it: read, listed and reported, its
// tolerance as a limit set for its run, without uncertainties, and in its history folder with
// the number its event gives.
TEST_F(Records, FormatOneRecordsStillRead)
{
    const std::string text = readText(fs::path(RECORD_DATA_DIR) / "record-format1.json");
    // Stops the test if the stored file is no longer in the old format, since all the checks below
    // would then prove nothing about reading it.
    ASSERT_TRUE(contains(text, "\"format\": 1")) << text;
    const autocal::Record record = autocal::parseRecordJson(text);
    const autocal::RunResult &r = record.result;
    // The limit is compared exactly, so the old tolerance must not be rounded on reading. Its
    // source is given as Run with an empty origin.
    EXPECT_EQ(r.limit, (autocal::TestLimit{0.0026359140234167733, autocal::LimitSource::Run, ""}));
    EXPECT_EQ(r.spec.channels, (std::vector<int>{0, 1}));
    EXPECT_EQ(r.verdict, autocal::Verdict::Pass);
    EXPECT_TRUE(r.budgets.empty());
    ASSERT_EQ(r.channels.size(), 2u);
    // What the old format lacks must stay without a value; a zero uncertainty or an assumed
    // verdict would claim something that nobody measured.
    EXPECT_FALSE(r.channels[0].minScale.asFoundUncertainty);
    EXPECT_FALSE(r.channels[0].minScale.asLeftVerdict);
    EXPECT_EQ(r.meterStanding->serial, "SIM000003");
    // Read from text alone, the record has no number. The same text read from its history folder
    // further down gets one, because there the event is known.
    EXPECT_EQ(record.info.certificateNumber, "");
    EXPECT_EQ(record.info.laboratory, autocal::Laboratory{});
    EXPECT_EQ(record.info.environment, autocal::Environment{});
    EXPECT_FALSE(record.info.store);
    EXPECT_TRUE(std::all_of(r.readings.begin(), r.readings.end(), [](const autocal::Reading &reading) {
        return !reading.uncertainty && !reading.verdict;
    }));

    // In its history folder: listed with its range and verdict, and given its event's number.
    const auto entry = autocal::beginEntry(Card, autocal::EntryKind::Auto, r.asFound);
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before summarizeEntry opens it.
    std::ofstream(entry.folder / "record.json") << text;
    const auto summary = autocal::summarizeEntry(entry);
    EXPECT_EQ(summary.range, 5);
    EXPECT_EQ(summary.verdict, autocal::Verdict::Pass);
    EXPECT_EQ(summary.problem, "");
    EXPECT_EQ(summary.traceability, "partial, not traceable") << "two channels, an unregistered meter";
    EXPECT_EQ(autocal::readRecord(entry.folder / "record.json").info.certificateNumber,
              autocal::certificateNumber(entry));

    // Written again, it is a record of this format that says it was judged by the limit alone.
    const QJsonObject again = parsed(autocal::recordJson(record.result, record.info));
    // Writing always uses the current format, whatever format the record was read from, so an old
    // record is carried over when it is saved again.
    EXPECT_EQ(again["format"], autocal::RecordFormat);
    EXPECT_EQ(at(again, "limit.source"), "run");
    EXPECT_TRUE(at(again, "decisionRule").toString().startsWith("simple acceptance"));
}

// The meter as a reference goes through the record whole; records from before the registry
// have none and say nothing of it.
TEST(RecordJson, KeepsTheMeterAsReference)
{
    const autocal::Standard standard = *sample::passedRun().result.meterStanding->standard;
    // The cases cover a registered meter in date, a registered one that is overdue and so not
    // traceable, a meter that is not registered and has no standard, and a record without any
    // standing.
    const std::optional<autocal::MeterStanding> standings[] = {
        autocal::MeterStanding{"SIM0001", standard, false, true},
        autocal::MeterStanding{"SIM0001", standard, true, false},
        autocal::MeterStanding{"OTHER9", std::nullopt, false, false},
        std::nullopt,
    };
    for (const auto &standing : standings) {
        auto record = sample::passedRun();
        record.result.meterStanding = standing;
        const std::string json = autocal::recordJson(record.result, record.info);
        // The text is searched for the serial as a key with its value, including the space after
        // the colon, so this relies on the layout recordJson writes. With no standing, neither
        // serial may appear anywhere in the record.
        EXPECT_EQ(contains(json, "\"serial\": \"SIM0001\"") || contains(json, "\"serial\": \"OTHER9\""),
                  standing.has_value());
        EXPECT_EQ(autocal::parseRecordJson(json).result.meterStanding, standing);
    }
}

// Whether a run renews its card's due date: only a pass of every channel of the card with a
// registered meter in date, with registered accuracy for the range, does. The record states it
// with the reason; a record from before that is assessed from what it holds, and what it does
// not show counts against it.
TEST(RecordJson, StatesWhetherTheRunIsFullAndTraceable)
{
    // Each case changes a passed run and states the assessment expected from it, in the order
    // partial, channels of the card, traceable, reason. The reason is empty exactly when the run
    // is traceable; being partial is told by its own flag and gives no reason.
    struct Case {
        const char *name;
        std::function<void(autocal::Record &)> change;
        autocal::Traceability expected;
    };
    const autocal::Standard standard = *sample::passedRun().result.meterStanding->standard;
    const std::vector<Case> cases{
        {"every channel, a registered meter", [](autocal::Record &) {}, {false, 16, true, ""}},
        {"channels 0-2 of 16", [](autocal::Record &r) { r = sample::partialRun(); }, {true, 16, true, ""}},
        {"an unregistered meter",
         [](autocal::Record &r) { r.result.meterStanding = autocal::MeterStanding{"OTHER9", std::nullopt, false, false}; },
         {false, 16, false, "the reference meter SN OTHER9 is not registered"}},
        {"an overdue meter allowed",
         [&](autocal::Record &r) { r.result.meterStanding = autocal::MeterStanding{"SIM0001", standard, true, false}; },
         {false, 16, false, "the reference meter SN SIM0001 was used after its calibration due date 2027-01-15 "
                            "(overdue allowed)"}},
        {"a range without registered accuracy",
         [](autocal::Record &r) {
             // Only the text of one budget's accuracy changes, while the meter stays registered
             // and in date. The assessment must therefore notice from that text that a default
             // accuracy was used, so its wording is part of the format.
             r.result.budgets[1].accuracy = "VOLT:10=100+20 (default: SN SIM0001 has no accuracy for this range)";
         },
         {false, 16, false, "the reference meter SN SIM0001 has no registered accuracy for the range measured: a "
                            "default accuracy was used"}},
        {"partial and unregistered",
         [](autocal::Record &r) {
             // The whole record is replaced first and the meter set afterwards; the other way
             // round the assignment would wipe out the changed meter.
             r = sample::partialRun();
             r.result.meterStanding = autocal::MeterStanding{"OTHER9", std::nullopt, false, false};
         },
         {true, 16, false, "the reference meter SN OTHER9 is not registered"}},
        {"a record from before the registry", [](autocal::Record &r) { r.result.meterStanding.reset(); },
         {false, 16, false, "the run was recorded before reference meters were registered"}},
        {"a record without uncertainty budgets", [](autocal::Record &r) { r.result.budgets.clear(); },
         {false, 16, false, "the run recorded no accuracy of the reference meter"}},
        {"a card this program does not know", [](autocal::Record &r) { r.result.spec.deviceId = 0x1234; },
         {true, 0, true, ""}},
    };
    // Each case is checked three ways: as the fields written in the JSON, as the statement read
    // back, and as the assessment made when the statement is missing. All three must agree.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto record = sample::passedRun();
        c.change(record);
        const std::string json = autocal::recordJson(record.result, record.info);
        const QJsonObject written = parsed(json);
        EXPECT_EQ(at(written, "traceability.partial").toBool(), c.expected.partial);
        EXPECT_EQ(at(written, "traceability.cardChannels").toInt(), c.expected.cardChannels);
        EXPECT_EQ(at(written, "traceability.traceable").toBool(), c.expected.traceable);
        EXPECT_EQ(at(written, "traceability.reason").toString().toStdString(), c.expected.reason);
        EXPECT_EQ(autocal::parseRecordJson(json).info.traceability, c.expected);

        // Without the field (an older record), the same from what the record holds.
        QJsonObject older = written;
        // Removing the whole object makes the record look like an older one. Parsing then leaves
        // the statement without a value, and traceabilityOf works out the answer from the
        // channels, the meter and the budgets.
        older.remove("traceability");
        const autocal::Record read = autocal::parseRecordJson(QJsonDocument(older).toJson().toStdString());
        EXPECT_FALSE(read.info.traceability);
        EXPECT_EQ(autocal::traceabilityOf(read), c.expected);
        // Even with a passing verdict both conditions are needed: the run of channels 0-2 is
        // traceable but partial, so it does not renew the due date, and neither does a full run
        // with an unregistered meter.
        EXPECT_EQ(autocal::renewsDue(autocal::Verdict::Pass, c.expected), !c.expected.partial && c.expected.traceable);
    }
    // The record's statement is what counts, not a later assessment of it.
    auto record = sample::passedRun();
    // Assessed from its contents, this run would come out full and traceable. The statement says
    // the opposite on purpose, so the check shows that traceabilityOf prefers it.
    record.info.traceability = autocal::Traceability{true, 16, false, "stated"};
    EXPECT_EQ(autocal::traceabilityOf(autocal::parseRecordJson(autocal::recordJson(record.result, record.info))),
              *record.info.traceability);
    QJsonObject contradicting = parsed(autocal::recordJson(record.result, record.info));
    QJsonObject t = contradicting["traceability"].toObject();
    // The reason "stated" stays while traceable turns true. A traceable run has no reason against
    // it, so the two contradict each other and the parser has to refuse the record instead of
    // choosing one.
    t["traceable"] = true;
    contradicting["traceability"] = t;
    EXPECT_THROW(autocal::parseRecordJson(QJsonDocument(contradicting).toJson().toStdString()), std::runtime_error);
}
