/*
 * Lets engine tests calibrate simulated cards and judge the trims they end with. The environment
 * points the driver at a temporary folder; the outputs the card then drives are read back from its
 * live state file there, and LiveMeter turns them into readings by adding faults, noise and
 * overloads. The environment has to be set up first, because the folder functions go through a
 * pointer that SetUp() fills. Tests can spoil a range's trims, run the engine with a ready-made
 * spec, and compare the resulting block with the factory's, within what the noise allows.
 */
#include "EngineSim.h"

#include "AnalogModel.h"
#include "LiveView.h"
#include "Ranges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace enginetest {
namespace {

SimEnvironment *environment = nullptr;

// Where the channels' outputs lie in the live state file.
constexpr std::streamoff LiveOutputOffset = offsetof(veldrv::LiveViewData, output);

} // namespace

void SimEnvironment::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // Must come before the setenv() calls: stateFolder() and historyFolder() reach m_dir through
    // this pointer.
    environment = this;
    // Each entry is device id, card base and calibration base in hex, and has to agree with
    // Card16, Card8 and Card2.
    setenv("VELDRV_SIM_CARDS", "48F0@E800:E400,48E8@D800:D400,48D0@C800:C400", 1);
    setenv("VELDRV_SIM_DIR", stateFolder().c_str(), 1);
    setenv("XDG_DATA_HOME", historyFolder().c_str(), 1);
}

std::string SimEnvironment::stateFolder()
{
    return environment->m_dir.filePath(QStringLiteral("sim")).toStdString();
}

std::string SimEnvironment::historyFolder()
{
    return environment->m_dir.filePath(QStringLiteral("data")).toStdString();
}

LiveMeter::LiveMeter(const SimCard &card, double noisePpm, unsigned seed)
    : m_card(card)
    , m_noisePpm(noisePpm)
    , m_random(seed)
{
}

void LiveMeter::configure(meter::Function function, double range, double)
{
    // The range must be in V or A, the unit read() returns: it scales the noise and sets the
    // overload limit. The integration time is ignored, so it does not lower the noise.
    m_function = function;
    m_range = range;
}

double LiveMeter::output(int channel) const
{
    return liveOutput(m_card, channel);
}

double liveOutput(const SimCard &card, int channel)
{
    char name[32];
    std::snprintf(name, sizeof name, "/card-%04X.live", card.cardBase);
    std::ifstream live(SimEnvironment::stateFolder() + name, std::ios::binary);
    double value = 0;
    live.seekg(LiveOutputOffset + channel * static_cast<std::streamoff>(sizeof value));
    live.read(reinterpret_cast<char *>(&value), sizeof value);
    // One check covers all steps: a failed open, seek or short read leaves the stream in a failed
    // state.
    if (!live)
        throw meter::MeterError("live state of the card unreadable");
    return value;
}

double LiveMeter::read(const meter::ReadingRequest &, std::chrono::milliseconds)
{
    // m_readings counts answered readings, overloads included: with silentAfter at 3, three are
    // answered and the fourth throws.
    if (silentAfter >= 0 && m_readings >= silentAfter)
        throw meter::MeterError("meter at TCPIP::sim::SOCKET did not answer within 3 s");
    if (m_readings++ < firstOverloads)
        return 9.9e37;
    const bool current = m_function == meter::Function::DcCurrent;
    // The live state holds mA and a meter reports A, so 20 mA reads as 0.02.
    double value = output(m_probe) / (current ? 1000.0 : 1.0);
    if (auto fault = faults.find(m_probe); fault != faults.end()) {
        switch (fault->second) {
        case Fault::Stuck: value = 0.0012; break;
        case Fault::Reversed: value = -value; break;
        case Fault::HalfSpan: value = value / 2; break;
        case Fault::Open: value = 0; break;
        case Fault::Overload: return 9.9e37; // as the meter sends it
        }
    }
    std::normal_distribution<double> noise(0, m_noisePpm * 1e-6 * m_range);
    value += noise(m_random);
    // Noise is already in the value, so with overRange off an output right at full scale can
    // overload on one reading and not on the next.
    return overRange || std::abs(value) <= m_range ? value : 9.9e37;
}

autocal::RegisterAccess access(const SimCard &card)
{
    return autocal::RegisterAccess(CalRegisters{card.cardBase, card.calBase});
}

autocal::RunSpec spec(const SimCard &card, int range)
{
    autocal::RunSpec result;
    result.cardBase = card.cardBase;
    result.calBase = card.calBase;
    result.deviceId = card.deviceId;
    result.range = range;
    for (int channel = 0; channel < card.channels; ++channel)
        result.channels.push_back(channel);
    result.nplc = 1;
    result.standards = {liveMeterStandard()};
    result.limit = {range == CurrentRange ? CurrentLimit : autocal::defaultLimit(range), autocal::LimitSource::Default, {}};
    return result;
}

autocal::Standard liveMeterStandard()
{
    autocal::StandardText text{LiveMeterSerial, "TEST-1", "2026-01-01", "2099-12-31",
                               {"VOLT:1=40+7", "VOLT:10=35+5", "CURR:0.1=100+10"}};
    return autocal::makeStandard(text);
}

CalImage factoryBlock(const SimCard &card)
{
    const veldrv::CalibrationBlock block = veldrv::factoryBlock(card.cardBase);
    CalImage image{};
    std::copy(block.begin(), block.end(), image.begin());
    return image;
}

bool mayMissTheFactoryTrim(const SimCard &card, int range, int channel, TCalMode mode, double noisePpm)
{
    const veldrv::ChannelAnchors anchors = veldrv::channelAnchors(card.cardBase, channel, range);
    const double natural = mode == cmMinScale ? anchors.minScaleWord : anchors.fullScaleWord;
    // Distance to the point midway between two trims: 2050 is 2 words from 2048, hence 6 from the
    // middle; 2056 gives 0.
    const double fromMiddle = 8 - std::abs(natural - 16 * std::round(natural / 16)); // [words]
    const cardmodel::RangeEnds &ends = cardmodel::rangeEnds(range);
    const double unitsPerWord = (ends.maximum - ends.minimum) / (anchors.fullScaleWord - anchors.minScaleWord);
    const double meterRange = std::max(std::abs(ends.minimum), std::abs(ends.maximum));
    // For example, 10 ppm of 10 V is 100 uV; at 20 V over 61440 words, or 325.5 uV a word, that is
    // about 0.31 words, and the margin below is 1.2 words.
    const double noiseWords = noisePpm * 1e-6 * meterRange / unitsPerWord;
    // Four standard deviations: the bow's pull on the first guess is the engine's to correct.
    return fromMiddle < 4 * noiseWords;
}

void expectFactoryTrims(const SimCard &card, int range, const CalImage &block, double noisePpm)
{
    const CalImage factory = factoryBlock(card);
    for (int channel = 0; channel < card.channels; ++channel) {
        for (const TCalMode mode : {cmMinScale, cmFullScale}) {
            const int offset = TrimOffset(mode, range, channel);
            const int off = std::abs(int(block[offset]) - int(factory[offset]));
            if (mayMissTheFactoryTrim(card, range, channel, mode, noisePpm))
                EXPECT_LE(off, 1) << "channel " << channel << (mode == cmMinScale ? " minimum" : " full") << " scale";
            else
                EXPECT_EQ(off, 0) << "channel " << channel << (mode == cmMinScale ? " minimum" : " full") << " scale";
        }
    }
}

void detune(const SimCard &card, int range, unsigned seed)
{
    // Starting from the factory block keeps the trims of the other ranges intact, since
    // writeBlock() gets a whole image.
    CalImage image = factoryBlock(card);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int channel = 0; channel < card.channels; ++channel) {
        image[TrimOffset(cmMinScale, range, channel)] = static_cast<uint8_t>(byte(random));
        image[TrimOffset(cmFullScale, range, channel)] = static_cast<uint8_t>(byte(random));
    }
    access(card).writeBlock(image);
}

} // namespace enginetest
