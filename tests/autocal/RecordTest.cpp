#include "Certificate.h"
#include "Record.h"
#include "SampleRuns.h"
#include "TempHistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const cardmodel::CardKey Card{0x48F0, 0xE800};

QJsonObject parsed(const std::string &text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The value at a dotted path ("card.deviceId", "readings.0.verdict").
QJsonValue at(const QJsonObject &root, const QString &path)
{
    QJsonValue v = root;
    for (const QString &part : path.split(QLatin1Char('.'))) {
        bool index = false;
        const int i = part.toInt(&index);
        v = index ? v.toArray().at(i) : v.toObject().value(part);
    }
    return v;
}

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
    return false;
}

// Every field the README's "Records" section documents, with its type.
const std::vector<std::pair<QString, Type>> DocumentedFields{
    {"format", Type::Integer},
    {"programVersion", Type::String},
    {"kind", Type::String},
    {"card", Type::Object},
    {"card.model", Type::String},
    {"card.deviceId", Type::String},
    {"card.cardBase", Type::String},
    {"card.calBase", Type::String},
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
    {"startUtc", Type::String},
    {"endUtc", Type::String},
    {"tolerance", Type::Number},
    {"readings", Type::Array},
    {"readings.0", Type::Object},
    {"readings.0.channel", Type::Integer},
    {"readings.0.step", Type::String},
    {"readings.0.phase", Type::String},
    {"readings.0.word", Type::Integer},
    {"readings.0.target", Type::Number},
    {"readings.0.value", Type::Number},
    {"readings.0.error", Type::Number},
    {"readings.0.verdict", Type::StringOrNull},
    {"results", Type::Array},
    {"results.0", Type::Object},
    {"results.0.channel", Type::Integer},
    {"results.0.minScale", Type::Object},
    {"results.0.minScale.asFoundError", Type::NumberOrNull},
    {"results.0.minScale.trim", Type::IntegerOrNull},
    {"results.0.minScale.asLeftError", Type::NumberOrNull},
    {"results.0.fullScale", Type::Object},
    {"results.0.fullScale.asFoundError", Type::NumberOrNull},
    {"results.0.fullScale.trim", Type::IntegerOrNull},
    {"results.0.fullScale.asLeftError", Type::NumberOrNull},
    {"results.0.verdict", Type::String},
    {"results.0.diagnosis", Type::String},
    {"verdict", Type::String},
    {"failure", Type::String},
};

// Every path in a record, lists by their first item ("readings.0.step").
QStringList allPaths(const QJsonValue &value, const QString &prefix)
{
    QStringList paths;
    if (!prefix.isEmpty())
        paths << prefix;
    const QString dot = prefix.isEmpty() ? QString() : prefix + QLatin1Char('.');
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            paths << allPaths(it.value(), dot + it.key());
    } else if (value.isArray() && !value.toArray().isEmpty()) {
        paths << allPaths(value.toArray().first(), dot + QStringLiteral("0"));
    }
    return paths;
}

std::string pdfText(const fs::path &pdf)
{
    QProcess process;
    process.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

int pdfPages(const fs::path &pdf)
{
    QProcess process;
    process.start("pdfinfo", {QString::fromStdString(pdf.string())});
    EXPECT_TRUE(process.waitForFinished(60000));
    std::smatch m;
    const std::string info = process.readAllStandardOutput().toStdString();
    return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::string squeezed(std::string text) // pdftotext lays words out with runs of spaces
{
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

} // namespace

TEST(RecordJson, HoldsEveryDocumentedFieldWithItsType)
{
    for (const auto &record : {sample::passedRun(), sample::failedRun()}) {
        const QJsonObject json = parsed(autocal::recordJson(record.result, record.info));
        for (const auto &[path, type] : DocumentedFields)
            EXPECT_TRUE(hasType(at(json, path), type)) << path.toStdString();
        for (const QString &path : allPaths(json, QString()))
            EXPECT_TRUE(std::any_of(DocumentedFields.begin(), DocumentedFields.end(),
                                    [&](const auto &field) { return field.first == path; }))
                << path.toStdString() << " is not documented";
    }
}

TEST(RecordJson, SaysWhatWasMeasuredInReadableTerms)
{
    const auto record = sample::failedRun();
    const QJsonObject json = parsed(autocal::recordJson(record.result, record.info));
    const std::vector<std::pair<QString, QJsonValue>> expected{
        {"format", 1},
        {"kind", "auto"},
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
    for (const auto &[path, value] : expected)
        EXPECT_EQ(at(json, path), value) << path.toStdString();
    EXPECT_NEAR(at(json, "readings.0.error").toDouble(), -0.021, 1e-12);
    EXPECT_TRUE(at(json, "results.5.diagnosis").toString().contains("stuck"));
}

TEST(RecordJson, ReadsBackWhatItWrote)
{
    for (const auto &original : {sample::passedRun(), sample::failedRun()}) {
        const auto back = autocal::parseRecordJson(autocal::recordJson(original.result, original.info));
        const auto &a = original.result;
        const auto &b = back.result;
        EXPECT_EQ(back.info.operatorName, original.info.operatorName);
        EXPECT_EQ(back.info.programVersion, original.info.programVersion);
        EXPECT_EQ(back.info.cardModel, original.info.cardModel);
        EXPECT_EQ(b.spec.deviceId, a.spec.deviceId);
        EXPECT_EQ(b.spec.cardBase, a.spec.cardBase);
        EXPECT_EQ(b.spec.calBase, a.spec.calBase);
        EXPECT_EQ(b.spec.range, a.spec.range);
        EXPECT_EQ(b.spec.channels, a.spec.channels);
        EXPECT_EQ(b.meterStanding, a.meterStanding);
        EXPECT_EQ(b.spec.scanner, a.spec.scanner);
        EXPECT_EQ(b.spec.verifyOnly, a.spec.verifyOnly);
        EXPECT_EQ(b.meterIdentity, a.meterIdentity);
        EXPECT_EQ(b.meterResource, a.meterResource);
        EXPECT_EQ(b.limit, a.limit);
        EXPECT_EQ(b.startUtc, a.startUtc);
        EXPECT_EQ(b.endUtc, a.endUtc);
        EXPECT_EQ(b.verdict, a.verdict);
        EXPECT_EQ(b.failure, a.failure);
        ASSERT_EQ(b.readings.size(), a.readings.size());
        for (size_t i = 0; i < a.readings.size(); ++i) {
            EXPECT_EQ(b.readings[i].channel, a.readings[i].channel);
            EXPECT_EQ(b.readings[i].step, a.readings[i].step);
            EXPECT_EQ(b.readings[i].phase, a.readings[i].phase);
            EXPECT_EQ(b.readings[i].word, a.readings[i].word);
            EXPECT_EQ(b.readings[i].target, a.readings[i].target); // exact: no digits lost
            EXPECT_EQ(b.readings[i].value, a.readings[i].value);
        }
        ASSERT_EQ(b.channels.size(), a.channels.size());
        for (size_t i = 0; i < a.channels.size(); ++i) {
            for (auto step : {&autocal::ChannelResult::minScale, &autocal::ChannelResult::fullScale}) {
                EXPECT_EQ((b.channels[i].*step).asFoundError, (a.channels[i].*step).asFoundError);
                EXPECT_EQ((b.channels[i].*step).trim, (a.channels[i].*step).trim);
                EXPECT_EQ((b.channels[i].*step).asLeftError, (a.channels[i].*step).asLeftError);
            }
            EXPECT_EQ(b.channels[i].verdict, a.channels[i].verdict);
            EXPECT_EQ(b.channels[i].diagnosis, a.channels[i].diagnosis);
        }
    }
}

TEST(RecordJson, DamagedRecordsAreRefusedNamingTheField)
{
    const auto record = sample::passedRun();
    const QJsonObject good = parsed(autocal::recordJson(record.result, record.info));
    const std::vector<std::pair<std::function<void(QJsonObject &)>, std::string>> damages{
        {[](QJsonObject &o) { o.remove("tolerance"); }, "missing field tolerance"},
        {[](QJsonObject &o) { o["format"] = 2; }, "made by a newer program (record format 2; this program reads format 1)"},
        {[](QJsonObject &o) { o["format"] = "1"; }, "field format is not a number"},
        {[](QJsonObject &o) { o["kind"] = "load"; }, "field kind is not one of auto, verify"},
        {[](QJsonObject &o) {
             QJsonObject card = o["card"].toObject();
             card["cardBase"] = "E8G0";
             o["card"] = card;
         },
         "field card.cardBase is not a hexadecimal number"},
        {[](QJsonObject &o) {
             QJsonObject range = o["range"].toObject();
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
             third.remove("fullScale");
             results[2] = third;
             o["results"] = results;
         },
         "missing field results[2].fullScale"},
        {[](QJsonObject &o) { o["channels"] = QJsonArray{0, 16}; }, "field channels"},
    };
    for (const auto &[damage, message] : damages) {
        QJsonObject json = good;
        damage(json);
        try {
            autocal::parseRecordJson(QJsonDocument(json).toJson().toStdString());
            ADD_FAILURE() << "accepted: " << message;
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(contains(e.what(), message)) << e.what() << " / wanted: " << message;
        }
    }
    for (const std::string &text : {std::string("{\"format\": 1"), std::string("[]"), std::string()})
        EXPECT_THROW(autocal::parseRecordJson(text), std::runtime_error) << text;
}

using Records = TempHistory;

// The meter as a reference, on the record and in plain view on the certificate; records from
// before the registry read without it, and their certificates say nothing of it.
TEST_F(Records, CertificateNamesTheReferenceMeterOrWhyItIsNotTraceable)
{
    const autocal::Standard standard = *sample::passedRun().result.meterStanding->standard;
    struct Case {
        std::optional<autocal::MeterStanding> standing;
        const char *line; // on the certificate; empty: no reference line at all
    };
    const Case cases[] = {
        {autocal::MeterStanding{"SIM0001", standard, false, true}, "Reference SN SIM0001, certificate LAB-7, due 2027-01-15 Meter resource"},
        {autocal::MeterStanding{"SIM0001", standard, true, false},
         "Reference SN SIM0001, certificate LAB-7, due 2027-01-15, calibration overdue"},
        {autocal::MeterStanding{"OTHER9", std::nullopt, false, false},
         "Reference SN OTHER9, reference meter not registered: results not traceable"},
        {std::nullopt, ""},
    };
    for (const Case &c : cases) {
        auto record = sample::passedRun();
        record.result.meterStanding = c.standing;
        std::string json = autocal::recordJson(record.result, record.info);
        if (!c.standing) {
            EXPECT_FALSE(contains(json, "\"serial\"")) << json;
        }
        const auto back = autocal::parseRecordJson(json);
        EXPECT_EQ(back.result.meterStanding, c.standing);
        const fs::path pdf = dataHome() / "certificate.pdf";
        autocal::writeCertificate(pdf, back);
        const std::string text = squeezed(pdfText(pdf));
        if (*c.line)
            EXPECT_TRUE(contains(text, c.line)) << c.line << "\n" << text;
        else
            EXPECT_FALSE(contains(text, "Reference")) << text;
    }
}

TEST_F(Records, RunLeavesRecordBlocksAndCertificateInItsEntry)
{
    const auto record = sample::passedRun();
    const auto entry = autocal::beginEntry(Card, autocal::EntryKind::Auto, record.result.asFound);
    autocal::writeRecord(entry, record.result, record.info);

    for (const char *name : {"as-found.bin", "as-left.bin", "record.json", "certificate.pdf"})
        EXPECT_TRUE(fs::is_regular_file(entry.folder / name)) << name;
    const auto back = autocal::readRecord(entry.folder / "record.json");
    EXPECT_EQ(back.result.asFound, record.result.asFound);
    EXPECT_EQ(back.result.asLeft, record.result.asLeft);
    EXPECT_EQ(back.info.operatorName, "Ada Meyer");
}

TEST_F(Records, CertificateIsOnePageWithEverythingALabFiles)
{
    const auto record = sample::passedRun();
    const fs::path pdf = dataHome() / "certificate.pdf";
    autocal::writeCertificate(pdf, record);
    EXPECT_EQ(pdfPages(pdf), 1);
    const std::string text = squeezed(pdfText(pdf));
    for (const char *part : {"Calibration certificate", "PASS", "Vantor-16, device 48F0, card base E800, calibration base E400",
                             "+/-10V, channels 0-15", "Simulated,DMM-6500,SIM0001,1.0",
                             "TCPIP::127.0.0.1::5025::SOCKET", "2026-12-16T07:01:02Z to 2026-12-16T07:02:10Z",
                             "Ada Meyer", "\u00b11.2 mV", "1.0.0", "As found", "As left", "Error [mV]", "Channel",
                             // channel 0's row: found -21 mV at min scale, 10.5 mV at full, left -0.2 / 0.2
                             "0 -21.000 * 10.500 * 1024 64512 -0.200 0.200 PASS",
                             // channel 15 left a tiny negative error, which shows as 0
                             "15 24.000 * -12.000 * 1264 64272 0.000 0.000 PASS"})
        EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
    for (const char *part : {"-0.000", "FAIL"})
        EXPECT_FALSE(contains(text, part)) << part;
}

TEST_F(Records, CertificateOfAFailedRunShowsTheFailureAndDiagnosis)
{
    const auto record = sample::failedRun();
    const fs::path pdf = dataHome() / "failed.pdf";
    autocal::writeCertificate(pdf, record);
    EXPECT_EQ(pdfPages(pdf), 1);
    const std::string text = squeezed(pdfText(pdf));
    for (const char *part : {"FAIL", "The run stopped: channel 5 failed; the calibration block was put back as found",
                             "Channel 5: the output does not follow the output word (stuck at 2.5 V)",
                             "5 2500.000 * \u2013 \u2013 \u2013 \u2013 \u2013 FAIL", "6 \u2013 \u2013 \u2013 \u2013 \u2013 \u2013 NOT RUN"})
        EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
}

TEST_F(Records, VerificationIsTitledAsSuch)
{
    auto record = sample::passedRun();
    record.result.spec.verifyOnly = true;
    const fs::path pdf = dataHome() / "verify.pdf";
    autocal::writeCertificate(pdf, record);
    EXPECT_TRUE(contains(pdfText(pdf), "Verification certificate"));
    EXPECT_EQ(parsed(autocal::recordJson(record.result, record.info))["kind"], "verify");
}

TEST_F(Records, IntegrationTimeIsCountedInWords)
{
    for (const auto &[nplc, words] : {std::pair{1.0, ", 1 power-line cycle, through"},
                                      std::pair{0.2, ", 0.2 power-line cycles, through"}}) {
        auto record = sample::passedRun();
        record.result.spec.nplc = nplc;
        const fs::path pdf = dataHome() / "cycles.pdf";
        autocal::writeCertificate(pdf, record);
        const std::string text = squeezed(pdfText(pdf));
        EXPECT_TRUE(contains(text, words)) << words << "\n" << text;
    }
}

TEST_F(Records, UnwritablePlaceIsNamed)
{
    const fs::path pdf = dataHome() / "missing-folder" / "certificate.pdf";
    try {
        autocal::writeCertificate(pdf, sample::passedRun());
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(contains(e.what(), pdf.string())) << e.what();
    }
}
