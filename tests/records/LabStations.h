// A lab's stations sharing one store: calib-cli run as separate programs, each with its own
// simulated card, history and station name.
#pragma once

#include "StoreBackend.h"

#include <QProcess>

#include <filesystem>
#include <regex>
#include <string>

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class LabStations : public StoreBackend {
protected:
    // The environment of station name: a machine of its own with one card at E800, using the
    // store at url (default: the test's store, as its owner reaches it).
    QProcessEnvironment station(const std::string &name, const std::string &url = {})
    {
        const std::filesystem::path home = std::filesystem::path(tempPath()) / name;
        std::filesystem::create_directories(home / "sim");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const auto set = [&](const char *variable, const std::string &value) {
            environment.insert(QString::fromLatin1(variable), QString::fromStdString(value));
        };
        set("KORDEL_STATION", name);
        set("KORDEL_RECORDS", !url.empty()                                  ? url
                              : location().kind == records::Location::Kind::Sqlite ? location().file.string()
                                                                          : records::displayText(location()));
        set("XDG_DATA_HOME", (home / "data").string());
        set("XDG_CONFIG_HOME", (home / "config").string());
        set("VELDRV_SIM_CARDS", "48F0@E800:E400");
        set("VELDRV_SIM_DIR", (home / "sim").string());
        set("VELDRV_LOCK_DIR", home.string());
        return environment;
    }

    static void start(QProcess &process, const QProcessEnvironment &environment, const QStringList &arguments)
    {
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CALIB_CLI), arguments);
    }
    static Outcome finish(QProcess &process)
    {
        if (!process.waitForFinished(60000))
            return {};
        return {process.exitCode(), process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }
    Outcome run(const std::string &name, const QStringList &arguments, const std::string &url = {})
    {
        return run(station(name, url), arguments);
    }
    static Outcome run(const QProcessEnvironment &environment, const QStringList &arguments)
    {
        QProcess process;
        start(process, environment, arguments);
        return finish(process);
    }

    // An automatic calibration of the station's scrambled card on +/-10V, measured by the
    // simulated meter on a free port, registered as the station's reference meter (the run is a
    // full traceable pass).
    static Outcome calibrate(const QProcessEnvironment &environment)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(VELDRV_SIM), {"detune", "E800"});
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
            return {};
        QProcess dmm;
        dmm.setProcessEnvironment(environment);
        dmm.start(QStringLiteral(VELDRV_SIM), {"dmm", "--card", "E800", "--listen", "127.0.0.1:0", "--seed", "3"});
        std::smatch port;
        std::string banner;
        while (dmm.waitForReadyRead(30000) && !dmm.canReadLine()) {
        }
        banner = dmm.readLine().toStdString();
        if (!std::regex_search(banner, port, std::regex(R"(127\.0\.0\.1:(\d+))")))
            return {};
        while (!dmm.canReadLine() && dmm.waitForReadyRead(30000)) {
        }
        const QString printed = QString::fromUtf8(dmm.readLine()).trimmed(); // "Serial number S; accuracy ...: A B"
        const QStringList words = printed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 3 || !printed.contains(QLatin1String("takes it: ")))
            return {};
        QStringList add{"standards", "add", "--serial", words[2].chopped(1), "--certificate", "CAL-1", "--calibrated",
                        "2020-01-15", "--due", "2099-01-15"};
        add << printed.section(QLatin1String("takes it: "), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QProcess registering;
        start(registering, environment, add);
        if (finish(registering).status != 0)
            return {};
        QProcess cli;
        start(cli, environment, {"auto", "E800", "--meter", QString::fromStdString("TCPIP::127.0.0.1::" + port[1].str() + "::SOCKET"),
                                 "--range", "+/-10V", "--scanner"});
        Outcome outcome = finish(cli);
        dmm.terminate();
        dmm.waitForFinished(30000);
        return outcome;
    }

    // The one event folder of the station's card.
    std::filesystem::path eventFolder(const std::string &name)
    {
        const std::filesystem::path card = std::filesystem::path(tempPath()) / name / "data" / "kordel-cards" / "history" / "48F0-E800";
        return std::filesystem::directory_iterator(card)->path();
    }
};

