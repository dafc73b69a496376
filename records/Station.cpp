#include "Station.h"

#include "DurableFile.h"
#include "History.h"
#include "HistoryFiles.h"
#include "LoginName.h"
#include "SettingsFile.h"

#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace records {
namespace {

// A machine id as systemd and D-Bus write it: 32 lowercase hexadecimal digits.
bool isMachineId(const std::string &text)
{
    return text.size() == 32 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The system's machine id in file (which may be a link, as the system made it).
std::optional<std::string> systemMachineId(const char *file)
{
    std::string line;
    std::ifstream in(file);
    std::getline(in, line);
    return isMachineId(line) ? std::optional(line) : std::nullopt;
}

// The id kept in file, read without following a link.
std::optional<std::string> keptId(const std::filesystem::path &file)
{
    try {
        const std::string text = autocal::readHistoryFile(file, 64);
        const std::string line = text.substr(0, text.find('\n'));
        return isMachineId(line) ? std::optional(line) : std::nullopt;
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
}

// Without a machine id (a container may have none), one made up once and kept beside the
// history: published by a link, so that two programs starting at once keep the same one.
std::string keptMachineId()
{
    const std::filesystem::path file = autocal::historyRoot().parent_path() / "machine-id";
    if (const auto kept = keptId(file))
        return *kept;
    if (!autocal::entryStatus(file.parent_path()))
        autocal::makePrivateFolders(file.parent_path());
    const std::filesystem::path draft = file.string() + "." + std::to_string(::getpid());
    autocal::writeFileDurably(draft, QUuid::createUuid().toString(QUuid::Id128).toStdString() + "\n");
    const bool linked = ::link(draft.c_str(), file.c_str()) == 0 || errno == EEXIST;
    autocal::removeFileDurably(draft);
    const auto kept = keptId(file);
    if (!linked || !kept)
        throw std::runtime_error("this machine has no /etc/machine-id, and " + file.string() +
                                 " cannot stand for it: it cannot be written or is not a machine id");
    return *kept;
}

} // namespace

std::string thisStation()
{
    if (const char *name = std::getenv("KORDEL_STATION"); name && *name)
        return name;
    const std::string renamed = autocal::programSettings().value(QLatin1String(StationNameKey)).toString().toStdString();
    if (!renamed.empty())
        return renamed;
    return QSysInfo::machineHostName().toStdString();
}

std::string stationNameProblem(const std::string &name)
{
    const std::string problem = autocal::textProblem(name, MaxStationName, false);
    if (problem.empty())
        return {};
    return problem + "; a station's name is printable UTF-8 text of at most " + std::to_string(MaxStationName) +
           " characters";
}

std::string stationNameSource()
{
    if (const char *name = std::getenv("KORDEL_STATION"); name && *name)
        return "KORDEL_STATION";
    const QSettings settings = autocal::programSettings();
    if (!settings.value(QLatin1String(StationNameKey)).toString().isEmpty())
        return std::string(StationNameKey) + " in " + settings.fileName().toStdString();
    return "the host name";
}

std::string stationProblem()
{
    const std::string problem = stationNameProblem(thisStation());
    if (problem.empty())
        return {};
    return stationNameSource() + " " + problem;
}

StationIdentity thisStationIdentity()
{
    std::optional<std::string> machine = systemMachineId("/etc/machine-id");
    if (!machine)
        machine = systemMachineId("/var/lib/dbus/machine-id");
    return {machine ? *machine : keptMachineId(), autocal::loginName(), autocal::historyRoot().string()};
}

} // namespace records
