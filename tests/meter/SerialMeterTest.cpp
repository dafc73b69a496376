// Meters on device files: a serial port and a plain device file, each played by a
// pseudo-terminal whose other side answers as a meter would; USB instruments found by the
// identity sysfs gives them.
#include "FdTransport.h"
#include "OpenMeter.h"
#include "ScpiMeter.h"
#include "UsbtmcDevices.h"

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

// The meter's side of a pseudo-terminal: answers *IDN? and READ?, each ended by lineEnd, and
// nothing else.
class PtyMeter {
public:
    explicit PtyMeter(std::string lineEnd = "\r\n") : m_lineEnd(std::move(lineEnd))
    {
        char name[256];
        termios raw{};
        // Raw mode turns off echo and the translation of line ends. Without it the terminal could
        // send the meter's answers back as commands, or change the very "\r" and "\n" the tests
        // are about.
        cfmakeraw(&raw);
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
            std::abort();
        m_path = name;
        // Started last, since serve() uses the master side that openpty() has just opened.
        m_thread = std::thread([this] { serve(); });
    }
    ~PtyMeter()
    {
        unplug();
        // The test side goes only after unplug() has stopped the thread and closed the master.
        close(m_slave);
    }

    const std::string &path() const { return m_path; }

    // As when the cable of a serial adapter is pulled: the terminal hangs up.
    void unplug()
    {
        // The thread is stopped and joined before the master is closed, so serve() never polls a
        // closed descriptor. It notices the flag within about 50 ms, the length of one poll.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_master >= 0)
            close(m_master);
        // Together with the joinable() check this makes a second call harmless: the destructor
        // calls unplug() again after a test already has.
        m_master = -1;
    }

private:
    void serve()
    {
        std::string input;
        while (!m_stop) {
            pollfd polled{m_master, POLLIN, 0};
            // The short wait is what lets the loop look at m_stop while no command comes in. A
            // timeout and an error both lead back to that check.
            if (poll(&polled, 1, 50) <= 0)
                continue;
            char buffer[256];
            const ssize_t count = read(m_master, buffer, sizeof buffer);
            if (count <= 0)
                continue;
            input.append(buffer, static_cast<size_t>(count));
            size_t end;
            // A read may bring part of a command or several at once. From "*IDN?\nREA" the first
            // line is answered and "REA" waits in input for the rest.
            while ((end = input.find('\n')) != std::string::npos) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                // The match is exact and only "\n" is cut off, so a command sent with "\r\n" would
                // keep its "\r" and get no answer. Unknown commands get none either, which the
                // timeout test relies on.
                const std::string answer = line == "*IDN?"  ? "Bench,Meter,1,2" + m_lineEnd
                                           : line == "READ?" ? "-2.5E-01" + m_lineEnd
                                                             : "";
                if (!answer.empty() && write(m_master, answer.data(), answer.size()) < 0)
                    return;
            }
        }
    }

    std::string m_lineEnd;
    int m_master = -1;
    int m_slave = -1; // kept open so the terminal stays while the meter reopens it
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A speed the system knows, so that opening succeeds. A pseudo-terminal does not really transmit
// at it.
meter::MeterOptions serialOptions()
{
    meter::MeterOptions options;
    options.baudRate = 115200;
    options.timeout = 5s;
    return options;
}

class SerialLineEnds : public ::testing::TestWithParam<std::string> {};

// Several exchanges in a row, so that a line end read half shows in the next answer.
TEST_P(SerialLineEnds, AreAllReadAsTheEndOfAnAnswer)
{
    PtyMeter pty(GetParam());
    const std::string resource = "ASRL" + pty.path() + "::INSTR";
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(resource, serialOptions());
    for (int i = 0; i < 3; ++i) {
        // The two answers differ, so one left over from the previous exchange, or an empty line
        // from a leftover "\n", cannot pass for the expected one.
        EXPECT_EQ(dmm->identity(), "Bench,Meter,1,2");
        EXPECT_DOUBLE_EQ(dmm->read({}, 5s), -0.25);
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, SerialLineEnds, ::testing::Values("\n", "\r\n", "\r"),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // line ends are spelled out.
                             return std::string(info.param == "\n" ? "LineFeed"
                                                : info.param == "\r" ? "CarriageReturn"
                                                                     : "CarriageReturnLineFeed");
                         });

TEST(SerialMeter, ASilentMeterIsATimeoutNamingTheResource)
{
    PtyMeter pty;
    const std::string resource = "ASRL" + pty.path() + "::INSTR";
    const std::unique_ptr<meter::Meter> dmm = meter::openMeter(resource, serialOptions());
    try {
        dmm->errors(); // this meter does not answer SYST:ERR?
        FAIL();
    } catch (const meter::MeterError &error) {
        // The message is compared whole, with the 5 s from serialOptions() in it. The test
        // therefore takes that long to run.
        EXPECT_STREQ(error.what(), ("the meter at " + resource + " did not answer SYST:ERR? within 5 s").c_str());
    }
}

// On the engine's thread of the windowed program, which is no Qt thread.
TEST(SerialMeter, APulledCableIsALostConnection)
{
    PtyMeter pty;
    const std::string resource = "ASRL" + pty.path() + "::INSTR";
    // Written by the engine thread and read only after join(), so it needs no lock.
    std::string message;
    std::thread engine([&] {
        const std::unique_ptr<meter::Meter> dmm = meter::openMeter(resource, serialOptions());
        // Proves the connection worked before the cable goes. Otherwise a port that never opened
        // properly could look like a lost one.
        dmm->identity();
        pty.unplug();
        // Only ConnectionLost counts. A plain timeout would not be caught here, and an exception
        // that leaves a thread's function ends the whole program.
        try {
            dmm->read({}, 5s);
        } catch (const meter::ConnectionLost &error) {
            message = error.what();
        }
    });
    engine.join();
    // rfind() from position 0 tests that the message begins with this text. The system's reason
    // after the colon is left open.
    EXPECT_EQ(message.rfind("lost the connection to the meter at " + resource + ": ", 0), 0u) << message;
}

TEST(SerialMeter, AMissingPortOrAnOddSpeedIsReportedWithTheResource)
{
    PtyMeter pty;
    // One fault per case: a port that does not exist at a usual speed, then a port that does exist
    // at 12345 baud, which is no standard rate.
    const std::vector<std::pair<std::string, int>> cases{{"ASRL/dev/ttyNoSuchPort9::INSTR", 9600},
                                                         {"ASRL" + pty.path() + "::INSTR", 12345}};
    for (const auto &[resource, baud] : cases) {
        meter::MeterOptions options;
        options.baudRate = baud;
        try {
            meter::openMeter(resource, options);
            ADD_FAILURE() << resource;
        } catch (const meter::MeterError &error) {
            EXPECT_NE(std::string(error.what()).find("the meter at " + resource), std::string::npos) << error.what();
        }
    }
}

TEST(DeviceFileMeter, TalksSCPIOverAPlainDeviceFile)
{
    PtyMeter pty;
    // The terminal's path is what gets opened, while /dev/usbtmc0 is only the name the meter goes
    // by. No such device has to be present.
    meter::ScpiMeter dmm("/dev/usbtmc0", meter::openDevice(pty.path(), "/dev/usbtmc0"), 5s);
    EXPECT_EQ(dmm.identity(), "Bench,Meter,1,2");
    EXPECT_DOUBLE_EQ(dmm.read({}, 5s), -0.25);
    EXPECT_THROW(meter::openDevice("/dev/usbtmc987", "/dev/usbtmc987"), meter::MeterError);
}

// A small imitation of /dev and of the sysfs class folder under the temporary directory, so the
// USB lookup can be tested without an instrument.
class UsbFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is the same on each run, so whatever an interrupted run left behind is cleared
        // first.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "dev");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // /dev/usbtmcN and its sysfs entry: the interface the driver took, inside the USB device.
    void addInstrument(int number, const char *vendor, const char *product, const char *serial)
    {
        const std::string name = "usbtmc" + std::to_string(number);
        std::ofstream(root / "dev" / name).put('\n');
        const std::filesystem::path device = root / "devices" / ("1-" + std::to_string(number));
        std::filesystem::create_directories(device / "1-1:1.0");
        std::ofstream(device / "idVendor") << vendor << '\n';
        std::ofstream(device / "idProduct") << product << '\n';
        std::ofstream(device / "serial") << serial << '\n';
        std::filesystem::create_directories(root / "class" / name);
        // The link leads to the interface folder, while idVendor, idProduct and serial lie one
        // level up in the device folder. Instrument 1 is linked to devices/1-1/1-1:1.0 and has its
        // numbers in devices/1-1, so the lookup must go through the link and then to the parent.
        std::filesystem::create_directory_symlink(device / "1-1:1.0", root / "class" / name / "device");
    }

    std::string device(const meter::UsbId &id)
    {
        // "USB0::X" serves as the resource name for error messages, and the last two arguments
        // replace the system's own folders.
        return meter::usbtmcDeviceFor(id, "USB0::X", (root / "dev").string(), (root / "class").string());
    }

    const std::filesystem::path root = std::filesystem::temp_directory_path() / "meter-usbtmc-test";
};

TEST_F(UsbFolders, DevicesAreListedInNumberOrder)
{
    // Created out of order and mixed with names to be skipped: no number, a letter in its place,
    // another driver's device. Sorted as text, usbtmc10 would come before usbtmc2, so the expected
    // order shows that the numbers are compared.
    for (const char *name : {"usbtmc10", "usbtmc2", "usbtmc", "usbtmcx", "ttyUSB0", "usbtmc0"})
        std::ofstream(root / "dev" / name).put('\n');
    const std::string dev = (root / "dev").string();
    EXPECT_EQ(meter::usbtmcDevices(dev),
              (std::vector<std::string>{dev + "/usbtmc0", dev + "/usbtmc2", dev + "/usbtmc10"}));
    // A folder that is not there means no devices, not an error.
    std::filesystem::remove_all(root);
    EXPECT_TRUE(meter::usbtmcDevices(dev).empty());
}

TEST_F(UsbFolders, AnInstrumentIsFoundByVendorProductAndSerial)
{
    // Instruments 0 and 1 differ only in the serial number, while 1 and 2 share theirs but not
    // vendor and product. A lookup that ignored either part could return the wrong device.
    addInstrument(0, "2a8d", "0101", "MY111");
    addInstrument(1, "2a8d", "0101", "MY222");
    addInstrument(2, "1ab1", "0588", "MY222");
    EXPECT_EQ(device({0x2A8D, 0x0101, "MY222"}), (root / "dev" / "usbtmc1").string());
    EXPECT_EQ(device({0x1AB1, 0x0588, "MY222"}), (root / "dev" / "usbtmc2").string());
    // The way back, from a device name to its identity. The files hold hexadecimal digits without
    // a prefix, so "2a8d" must be read as 0x2A8D.
    EXPECT_EQ(meter::usbIdentity("usbtmc0", (root / "class").string()), (meter::UsbId{0x2A8D, 0x0101, "MY111"}));
    // The text form is written with capital digits and padded to four places, 0x0101 and not
    // 0x101.
    EXPECT_EQ(meter::usbResourceText({0x2A8D, 0x0101, "MY111"}), "USB0::0x2A8D::0x0101::MY111::INSTR");
    try {
        // Vendor and product match two instruments here, but the serial number matches none, so a
        // near match must not be opened in its place.
        device({0x2A8D, 0x0101, "MY333"});
        FAIL();
    } catch (const meter::MeterError &error) {
        EXPECT_NE(std::string(error.what()).find("cannot open the meter at USB0::X: no USB test-and-measurement"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
