// Meters on device files: a serial port through QtSerialPort and a plain device file, each
// played by a pseudo-terminal whose other side answers as a meter would.
#include "FdTransport.h"
#include "OpenMeter.h"
#include "ScpiMeter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The meter's side of a pseudo-terminal: answers *IDN? and READ?, and nothing else.
class PtyMeter {
public:
    PtyMeter()
    {
        char name[256];
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
            std::abort();
        m_path = name;
        m_thread = std::thread([this] { serve(); });
    }
    ~PtyMeter()
    {
        m_stop = true;
        m_thread.join();
        close(m_slave);
        close(m_master);
    }

    const std::string &path() const { return m_path; }

private:
    void serve()
    {
        std::string input;
        while (!m_stop) {
            pollfd polled{m_master, POLLIN, 0};
            if (poll(&polled, 1, 50) <= 0)
                continue;
            char buffer[256];
            const ssize_t count = read(m_master, buffer, sizeof buffer);
            if (count <= 0)
                continue;
            input.append(buffer, static_cast<size_t>(count));
            size_t end;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                const std::string answer = line == "*IDN?"  ? "Bench,Meter,1,2\r\n"
                                           : line == "READ?" ? "-2.5E-01\r\n"
                                                             : "";
                if (!answer.empty() && write(m_master, answer.data(), answer.size()) < 0)
                    return;
            }
        }
    }

    int m_master = -1;
    int m_slave = -1; // kept open so the terminal stays while the meter reopens it
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(SerialMeter, TalksSCPIOverASerialPort)
{
    // As in the programs, which have an application object on the thread using the port.
    int argc = 1;
    char name[] = "meter_test";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    PtyMeter pty;
    meter::MeterOptions options;
    options.baudRate = 115200;
    options.timeout = 5s;
    const std::string resource = "ASRL" + pty.path() + "::INSTR";
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(resource, options);
    EXPECT_EQ(dmm->identity(), "Bench,Meter,1,2");
    EXPECT_DOUBLE_EQ(dmm->read({}, 5s), -0.25);
    try {
        dmm->errors(); // this meter does not answer SYST:ERR?
        FAIL();
    } catch (const meter::MeterError &error) {
        EXPECT_STREQ(error.what(), ("the meter at " + resource + " did not answer SYST:ERR? within 5 s").c_str());
    }
}

TEST(SerialMeter, AMissingPortIsReportedWithTheResource)
{
    try {
        meter::openMeter("ASRL/dev/ttyNoSuchPort9::INSTR", {});
        FAIL();
    } catch (const meter::MeterError &error) {
        EXPECT_NE(std::string(error.what()).find("cannot open the meter at ASRL/dev/ttyNoSuchPort9::INSTR"),
                  std::string::npos)
            << error.what();
    }
}

TEST(DeviceFileMeter, TalksSCPIOverAPlainDeviceFile)
{
    PtyMeter pty;
    meter::ScpiMeter dmm("/dev/usbtmc0", meter::openDevice(pty.path(), "/dev/usbtmc0"), 5s);
    EXPECT_EQ(dmm.identity(), "Bench,Meter,1,2");
    EXPECT_DOUBLE_EQ(dmm.read({}, 5s), -0.25);
    EXPECT_THROW(meter::openDevice("/dev/usbtmc987", "/dev/usbtmc987"), meter::MeterError);
}

TEST(DeviceFileMeter, UsbtmcDevicesAreListedInNumberOrder)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "meter-usbtmc-test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char *name : {"usbtmc10", "usbtmc2", "usbtmc", "usbtmcx", "ttyUSB0", "usbtmc0"})
        std::ofstream(folder / name).put('\n');
    EXPECT_EQ(meter::usbtmcDevices(folder.string()),
              (std::vector<std::string>{(folder / "usbtmc0").string(), (folder / "usbtmc2").string(),
                                        (folder / "usbtmc10").string()}));
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(meter::usbtmcDevices(folder.string()).empty());
}

} // namespace
