// Where the records store is: one SQLite file (the default, nothing to set up) or a
// PostgreSQL database a whole lab shares.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace records {

struct Location {
    enum class Kind { Sqlite, Postgresql };
    Kind kind = Kind::Sqlite;
    std::filesystem::path file; // SQLite
    std::string host;           // PostgreSQL
    int port = 5432;
    std::string user;     // empty: the server's default (the login name)
    std::string password; // never shown: displayText leaves it out
    std::string database;
    // libpq's TLS parameters from the URL's query (sslmode, sslrootcert, sslcert, sslkey), in
    // the order given: how the connection is encrypted and whom it trusts.
    std::vector<std::pair<std::string, std::string>> tls;
};

// The location as messages show it: the file, or the URL without its password.
std::string displayText(const Location &location);

// A location as a user writes it: "postgresql://user[:password]@host[:port]/database[?TLS]"
// (also "postgres://"; user, password and database percent-encoded where needed; TLS is
// sslmode=MODE, sslrootcert=FILE, sslcert=FILE, sslkey=FILE joined by '&') or an absolute path
// of an SQLite file. Throws std::runtime_error saying what is wrong, without the password.
Location parseLocation(const std::string &text);

// $XDG_DATA_HOME/kordel-cards/records.sqlite, or ~/.local/share/kordel-cards/records.sqlite.
std::filesystem::path defaultStoreFile();

// The store this user's programs use: KORDEL_RECORDS when set, else the setting records/location
// of ~/.config/Kordel/calib.conf, else the default SQLite file. Throws std::runtime_error when
// the value given is not a location, naming where it came from, and when calib.conf gives a
// password while other users may read it.
Location configuredLocation();

} // namespace records
