// What the engine tests share: simulated cards of 2, 8 and 16 channels in a fresh state folder
// with a history of their own, a meter that reads the simulated outputs in this process, and an
// observer that can stop a run.
#pragma once

#include "Engine.h"
#include "Meter.h"
#include "RegisterAccess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <map>
#include <random>
#include <string>

namespace enginetest {

struct SimCard {
    uint32_t deviceId;
    uint16_t cardBase;
    uint16_t calBase;
    int channels;
};

inline constexpr SimCard Card2{0x48D0, 0xC800, 0xC400, 2};
inline constexpr SimCard Card8{0x48E8, 0xD800, 0xD400, 8};
inline constexpr SimCard Card16{0x48F0, 0xE800, 0xE400, 16};

// The driver reads its settings once per process: this environment sets them before the first
// driver call, for the three cards above.
class SimEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    static std::string stateFolder();
    static std::string historyFolder();

private:
    QTemporaryDir m_dir;
};

// The serial the LiveMeter reports; spec() registers it as a reference meter.
inline constexpr const char *LiveMeterSerial = "LIVE1";
// The current range, judged against a lab's wider limit: one trim step there is 3.9 uA, which
// even a good reference meter's accuracy on milliamperes leaves no room in.
inline constexpr int CurrentRange = 6;
inline constexpr double CurrentLimit = 0.016; // [mA]

// How a channel misbehaves for the meter.
enum class Fault { Stuck, Reversed, HalfSpan, Open, Overload };

// Reads the simulated card's outputs from its live state, as the simulated meter does, with
// Gaussian noise; the probe is where the engine last placed it, or the scanner channel.
class LiveMeter : public meter::Meter {
public:
    LiveMeter(const SimCard &card, double noisePpm, unsigned seed);

    std::map<int, Fault> faults;
    int silentAfter = -1; // readings answered before the meter goes silent; -1 never
    int firstOverloads = 0; // readings that overload first, as some meters' first after CONF
    bool overRange = true;  // false: a reading beyond the range's full scale overloads
    std::optional<meter::ReportedConfiguration> reported; // its answer to CONF?; nothing: no such query

    void placeProbe(int channel) { m_probe = channel; }
    int readingsTaken() const { return m_readings; }

    std::string resource() const override { return "TCPIP::sim::SOCKET"; }
    std::string identity() override { return "Test,LiveMeter," + std::string(LiveMeterSerial) + ",1"; }
    void reset() override {}
    void configure(meter::Function function, double range, double nplc) override;
    std::optional<meter::ReportedConfiguration> configuration() override { return reported; }
    double read(const meter::ReadingRequest &request, std::chrono::milliseconds timeout) override;
    void closeChannel(int scannerChannel) override { m_probe = scannerChannel - 101; }
    std::vector<std::string> errors() override { return {}; }

private:
    double output(int channel) const;

    SimCard m_card;
    double m_noisePpm;
    std::mt19937_64 m_random;
    double m_range = 10;
    meter::Function m_function = meter::Function::DcVoltage;
    int m_probe = 0;
    int m_readings = 0;
};

// Places the probe on a LiveMeter, or stops the run when stopAt says so.
class TestObserver : public autocal::Observer {
public:
    explicit TestObserver(LiveMeter *meter = nullptr)
        : m_meter(meter)
    {
    }

    std::function<void(int done)> onProgress;   // called with each progress
    std::function<void(int channel)> onProbe;   // called before the probe moves
    int probesPlaced = 0;

    void progress(const std::string &, int done, int) override
    {
        if (onProgress)
            onProgress(done);
    }
    void channelUpdated(const autocal::ChannelResult &) override {}
    void placeProbe(int channel) override
    {
        if (onProbe)
            onProbe(channel);
        ++probesPlaced;
        if (m_meter)
            m_meter->placeProbe(channel);
    }

private:
    LiveMeter *m_meter;
};

autocal::RegisterAccess access(const SimCard &card);
// Every channel of the card in range at 1 power-line cycle, the LiveMeter registered as the
// lab's reference (liveMeterStandard), the default limit (CurrentLimit on 4-20mA).
autocal::RunSpec spec(const SimCard &card, int range);
autocal::Standard liveMeterStandard();
// Factory contents, then every trim of range on the card set to a seeded wrong value.
void detune(const SimCard &card, int range, unsigned seed);
// What a channel of the card drives now, as its live state shows it [V or mA].
double liveOutput(const SimCard &card, int channel);
// The trims a card leaves the factory with.
CalImage factoryBlock(const SimCard &card);
// Whether the trim the engine left for mode may differ from the factory's by one step: only
// where the channel's natural point lies so near the middle between two steps that a meter
// with this noise (standard deviation [ppm of its range] at the run's integration time)
// cannot tell which is nearer. Otherwise a calibration must end on the factory trim.
bool mayMissTheFactoryTrim(const SimCard &card, int range, int channel, TCalMode mode, double noisePpm);
// Checks that every trim of range on the card is the factory's, or one step off where
// mayMissTheFactoryTrim allows it.
void expectFactoryTrims(const SimCard &card, int range, const CalImage &block, double noisePpm);

} // namespace enginetest
