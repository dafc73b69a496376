// This station: the name it has in the store and what it stays whatever its name. The name
// (KORDEL_STATION, else the one `calib-cli station rename` gave, else the host name) labels
// its cards and rows; what it imported of its history is kept under its identity, so that a
// renamed host or a later KORDEL_STATION imports nothing twice.
#pragma once

#include <string>

namespace records {

// The most characters a station's name may have: messages and listings show it whole.
inline constexpr size_t MaxStationName = 64;

// The settings key of the name `station rename` gave, in calib.conf.
inline constexpr const char *StationNameKey = "station/name";

// This station's name in the store: KORDEL_STATION when set (several stations rehearsed on one
// machine), else station/name in calib.conf, else the host name.
std::string thisStation();

// Where thisStation() takes the name from: "KORDEL_STATION", "station/name in FILE" or "the
// host name".
std::string stationNameSource();

// One line saying why this station's name cannot be used and where it comes from, e.g.
// "KORDEL_STATION is not UTF-8 text (...); a station's name is printable UTF-8 text of at most
// 64 characters"; empty when it can. The name is never repeated: it may hold what a terminal
// obeys.
std::string stationProblem();

// Why name cannot name a station ("is not UTF-8 text (...); a station's name is ..." after
// textProblem); empty when it can.
std::string stationNameProblem(const std::string &name);

// What a station stays whatever its name: the machine, the user and the user's history.
struct StationIdentity {
    std::string machine; // /etc/machine-id, else /var/lib/dbus/machine-id, else an id kept beside the history
    std::string login;   // the user's login name
    std::string history; // the history root (autocal::historyRoot): several stations rehearsed on one machine
                         // by one user each have their own
    bool operator==(const StationIdentity &) const = default;
};

// This station's identity. Throws std::runtime_error when the machine has no id and none can
// be kept beside the history.
StationIdentity thisStationIdentity();

} // namespace records
