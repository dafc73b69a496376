// calib-cli auto and verify --points 5 on a simulated card measured by the simulated meter
// (veldrv-sim dmm's, served on a local port), whose outputs the test knows from the card's
// analog model: every point between the ends is listed and judged, the bow of each channel
// shows at mid-scale, and a limit tighter than the bow fails a channel there while its ends pass.
#include "AnalogModel.h"
#include "Cli.h"
#include "SimBackend.h"
#include "SimulatedMeterServer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// A card on which channel 3 of +/-10V ends within half a word of its factory trims and bows by
// 4 words (1.3 mV) at mid-scale, far more than its ends are off: the verification's fixture.
constexpr uint32_t CardBase = 0x3600;
constexpr int PlusMinus10V = 5;
constexpr uint64_t Seed = 31;

class PointsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setenv("VELDRV_SIM_CARDS", "48F0@3600:3A00", 1);
        setenv("VELDRV_SIM_DIR", simFolder().c_str(), 1);
        setenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit().constData(), 1);
        setenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit().constData(), 1);
        setenv("VELDRV_LOCK_DIR", dir.path().toLocal8Bit().constData(), 1);
        unsetenv("KORDEL_RECORDS");
    }
    std::string simFolder() const { return dir.filePath(QStringLiteral("sim")).toStdString(); }
    QTemporaryDir dir;
};

PointsEnvironment *const environment =
    static_cast<PointsEnvironment *>(::testing::AddGlobalTestEnvironment(new PointsEnvironment));

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome runCli(const std::vector<std::string> &args)
{
    std::istringstream in;
    std::ostringstream out, err;
    cli::Context context{in, out, err, false};
    const int status = cli::run(args, context);
    return {status, out.str(), err.str()};
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The simulated meter, on the test's card, registered as the lab's reference with the accuracy
// it states; without noise, so that a run read again reads the same.
class PointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::string> add{"standards", "add", "--serial", veldrv::dmm::serialFromSeed(Seed), "--certificate",
                                     "SIM-CERT", "--calibrated", "2026-01-01", "--due", "2099-12-31"};
        std::istringstream options(veldrv::dmm::accuracyOptions());
        for (std::string word; options >> word;)
            add.push_back(word);
        if (runCli({"standards", "list"}).out.find(add[3]) == std::string::npos) {
            ASSERT_EQ(runCli(add).status, 0);
        }
    }

    std::vector<std::string> run(const std::string &command, const std::vector<std::string> &more = {}) const
    {
        std::vector<std::string> args{command,  "3600",    "--meter", m_server.resource(), "--range", "+/-10V",
                                      "--nplc", "0.2",     "--scanner", "--points", "5"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // What the card puts out at word, from its analog model [V].
    static double output(int channel, int word)
    {
        return *veldrv::outputValue(CardBase, channel, PlusMinus10V, static_cast<uint16_t>(word));
    }

    veldrv::SimBackend m_sim{{{0x48F0, CardBase, 0x3A00}}, environment->simFolder()};
    SimulatedMeterServer m_server{*m_sim.cards().front(), Seed, 0};
};

QJsonObject recordOf(const Outcome &outcome)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out)).object();
}

// A channel's point as the record holds it, from minimum (0) to full scale (4).
QJsonObject pointOf(const QJsonObject &row, int index)
{
    if (index == 0)
        return row["minScale"].toObject();
    if (index == 4)
        return row["fullScale"].toObject();
    return row["intermediate"].toArray()[index - 1].toObject();
}

// A calibration of the whole card at 5 points with the default limit (one trim step): every
// channel's bow of 1 to 4 words lies well within it. Each point is listed with its nominal
// value and judged; the error read at each is what the card's model puts out at its word, and
// at mid-scale the output leaves the straight line between the ends by the channel's bow.
TEST_F(PointsTest, CalibrationListsAndJudgesEveryPointAndSeesTheBow)
{
    const Outcome outcome = runCli(run("auto", {"--json"}));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const QJsonObject record = recordOf(outcome);
    EXPECT_EQ(record["points"], 5);
    EXPECT_EQ(record["verdict"], "pass");
    const QJsonArray results = record["results"].toArray();
    ASSERT_EQ(results.size(), 16);
    std::map<std::pair<int, int>, QJsonObject> asLeft; // (channel, point index) -> a reading
    for (const QJsonValue &value : record["intermediateReadings"].toArray()) {
        const QJsonObject reading = value.toObject();
        if (reading["phase"] == "asLeft")
            asLeft[{reading["channel"].toInt(), reading["point"].toInt()}] = reading;
    }
    for (const QJsonValue &value : record["readings"].toArray()) {
        const QJsonObject reading = value.toObject();
        if (reading["phase"] == "asLeft")
            asLeft[{reading["channel"].toInt(), reading["step"] == "minScale" ? 0 : 4}] = reading;
    }
    for (const QJsonValue &value : results) {
        const QJsonObject row = value.toObject();
        const int channel = row["channel"].toInt();
        SCOPED_TRACE("channel " + std::to_string(channel));
        EXPECT_EQ(row["verdict"], "pass");
        const QJsonArray between = row["intermediate"].toArray();
        ASSERT_EQ(between.size(), 3);
        double errors[5];
        double uncertainties[5];
        for (int index = 0; index < 5; ++index) {
            const QJsonObject point = pointOf(row, index);
            if (index > 0 && index < 4) {
                EXPECT_EQ(point["point"], index);
                EXPECT_DOUBLE_EQ(point["nominal"].toDouble(), -10 + 5 * index);
                EXPECT_FALSE(point.contains("trim"));
            }
            EXPECT_EQ(point["asLeftVerdict"], "pass");
            errors[index] = point["asLeftError"].toDouble();
            uncertainties[index] = point["asLeftUncertainty"].toDouble();
            const QJsonObject reading = asLeft.at({channel, index});
            const double model = output(channel, reading["word"].toInt()) - reading["target"].toDouble();
            EXPECT_NEAR(errors[index], model, uncertainties[index]) << "point " << index;
        }
        // Half way between the trims' words, 4 s (1 - s) is 1 to a few parts in a million.
        const veldrv::ChannelAnchors anchors = veldrv::channelAnchors(CardBase, channel, PlusMinus10V);
        const double bow = anchors.bow * 20 / (anchors.fullScaleWord - anchors.minScaleWord);
        EXPECT_NEAR(errors[2] - (errors[0] + errors[4]) / 2, bow, uncertainties[2] + uncertainties[0])
            << "bow " << anchors.bow << " words";
    }
}

// A verification whose limit lies between the worst end and the mid-scale point of the channel
// whose bow stands out most: that channel fails at mid-scale while both ends pass, and the
// report says where.
TEST_F(PointsTest, ALimitTighterThanTheBowFailsTheChannelAtMidScaleWhileTheEndsPass)
{
    const QJsonObject found = recordOf(runCli(run("verify", {"--json"})));
    ASSERT_EQ(found["verdict"], "pass");
    // The channel with the widest room between its ends' errors and its mid-scale error, each
    // with its U: a limit half way passes the ends and fails mid-scale.
    int chosen = -1;
    double room = 0, limit = 0;
    for (const QJsonValue &value : found["results"].toArray()) {
        const QJsonObject row = value.toObject();
        const auto bound = [&](int index, double sign) {
            const QJsonObject point = pointOf(row, index);
            return std::abs(point["asFoundError"].toDouble()) + sign * point["asFoundUncertainty"].toDouble();
        };
        const double ends = std::max(bound(0, 1), bound(4, 1));
        const double middle = bound(2, -1);
        if (middle - ends > room) {
            room = middle - ends;
            chosen = row["channel"].toInt();
            limit = (middle + ends) / 2;
        }
    }
    ASSERT_GT(room, 50e-6) << "the card has no channel whose bow stands out of its ends' errors";

    char limitText[32];
    std::snprintf(limitText, sizeof limitText, "%.6fV", limit);
    const Outcome outcome = runCli(run("verify", {"--channels", std::to_string(chosen), "--limit", limitText}));
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_TRUE(contains(outcome.out, "judged against the limit, at 5 points from minimum to full scale (-10 V, -5 V, "
                                      "0 V, 5 V and 10 V):"))
        << outcome.out;
    // The rows of the channel, in order of the point: the ends pass, mid-scale fails.
    const size_t rows = outcome.out.find("\n" + std::string(chosen < 10 ? 6 : 5, ' ') + std::to_string(chosen) + "  min");
    ASSERT_NE(rows, std::string::npos) << outcome.out;
    std::istringstream lines(outcome.out.substr(rows + 1));
    const char *labels[5] = {"min", "-5 V", "0 V", "5 V", "full"};
    for (int index = 0; index < 5; ++index) {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line.substr(9, std::string(labels[index]).size()), labels[index]) << line;
        const bool end = index == 0 || index == 4;
        EXPECT_TRUE(contains(line, end ? " pass" : index == 2 ? " fail" : "")) << line;
        // The channel's verdict closes its first row.
        EXPECT_EQ(line.size() > 6 && line.substr(line.size() - 6) == "  fail", index == 0) << line;
    }
    EXPECT_TRUE(contains(outcome.out, "Channel " + std::to_string(chosen) + ": as found, at ")) << outcome.out;
    EXPECT_TRUE(contains(outcome.out, "0 V (50 % of the span)")) << outcome.out;
    EXPECT_TRUE(contains(outcome.out, "cannot correct.")) << outcome.out;
    EXPECT_TRUE(contains(outcome.out, "\nFAIL: channel " + std::to_string(chosen) + " outside the limit")) << outcome.out;
}

} // namespace
