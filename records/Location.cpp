#include "Location.h"

#include "History.h"
#include "SettingsFile.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdlib>
#include <stdexcept>

namespace records {
namespace {

// The URL with the password left out, for messages about a text that may not parse.
std::string withoutPassword(const std::string &text)
{
    const auto scheme = text.find("://");
    const auto at = text.rfind('@');
    if (scheme == std::string::npos || at == std::string::npos || at < scheme)
        return text;
    const auto colon = text.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at)
        return text;
    return text.substr(0, colon) + text.substr(at);
}

constexpr std::array<const char *, 4> TlsParameters{"sslmode", "sslrootcert", "sslcert", "sslkey"};
constexpr std::array<const char *, 6> SslModes{"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};

template <size_t N>
bool oneOf(const std::string &value, const std::array<const char *, N> &names)
{
    return std::find_if(names.begin(), names.end(), [&](const char *name) { return value == name; }) != names.end();
}

// The URL's query: libpq's TLS parameters, each once; a value the connection could not pass
// on whole is refused.
std::vector<std::pair<std::string, std::string>> tlsParameters(const QUrl &url, const std::function<void(const std::string &)> &fail)
{
    std::vector<std::pair<std::string, std::string>> tls;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        const std::string name = key.toStdString(), text = value.toStdString();
        if (!oneOf(name, TlsParameters))
            fail("the URL takes no parameter '" + name + "': only sslmode, sslrootcert, sslcert and sslkey");
        if (std::any_of(tls.begin(), tls.end(), [&](const auto &given) { return given.first == name; }))
            fail("the URL gives " + name + " twice");
        if (name == "sslmode" && !oneOf(text, SslModes))
            fail("sslmode=" + text + " is not a mode: disable, allow, prefer, require, verify-ca or verify-full");
        if (name != "sslmode" && (text.empty() || text.find(';') != std::string::npos))
            fail(name + " must name a file, and one without ';' in its name");
        tls.emplace_back(name, text);
    }
    return tls;
}

Location parseUrl(const std::string &text)
{
    const std::string shown = withoutPassword(text);
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const auto fail = [&](const std::string &why) { throw std::runtime_error(shown + " is not a records store: " + why); };
    if (!url.isValid())
        fail("not a valid URL");
    if (url.hasFragment())
        fail("a store URL takes no '#' part");
    Location location;
    location.kind = Location::Kind::Postgresql;
    location.tls = tlsParameters(url, fail);
    location.host = url.host().toStdString();
    if (location.host.empty())
        fail("the URL names no host (postgresql://user@host/database)");
    location.port = url.port(5432);
    if (location.port <= 0)
        fail("the port is not a number from 1 to 65535");
    location.user = url.userName(QUrl::FullyDecoded).toStdString();
    location.password = url.password(QUrl::FullyDecoded).toStdString();
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty() || path.contains(QLatin1Char('/')))
        fail("the URL must end in the database's name (postgresql://user@host/database)");
    location.database = path.toStdString();
    return location;
}

} // namespace

std::string displayText(const Location &location)
{
    if (location.kind == Location::Kind::Sqlite)
        return location.file.string();
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setHost(QString::fromStdString(location.host));
    url.setPort(location.port);
    if (!location.user.empty())
        url.setUserName(QString::fromStdString(location.user));
    url.setPath(QLatin1Char('/') + QString::fromStdString(location.database));
    QUrlQuery query;
    for (const auto &[name, value] : location.tls)
        query.addQueryItem(QString::fromStdString(name), QString::fromStdString(value));
    if (!query.isEmpty())
        url.setQuery(query);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

Location parseLocation(const std::string &text)
{
    if (text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0)
        return parseUrl(text);
    if (text.empty() || text.front() != '/')
        throw std::runtime_error("'" + withoutPassword(text) +
                                 "' is not a records store: give postgresql://user@host/database or the absolute path of an "
                                 "SQLite file");
    Location location;
    location.file = text;
    return location;
}

std::filesystem::path defaultStoreFile()
{
    return autocal::historyRoot().parent_path() / "records.sqlite";
}

Location configuredLocation()
{
    if (const char *text = std::getenv("KORDEL_RECORDS"); text && *text) {
        try {
            return parseLocation(text);
        } catch (const std::runtime_error &error) {
            throw std::runtime_error(std::string("KORDEL_RECORDS: ") + error.what());
        }
    }
    const QSettings settings = autocal::programSettings();
    const std::string text = settings.value(QStringLiteral("records/location")).toString().toStdString();
    if (!text.empty()) {
        const std::string file = settings.fileName().toStdString();
        Location location;
        try {
            location = parseLocation(text);
        } catch (const std::runtime_error &error) {
            throw std::runtime_error(file + ", records/location: " + error.what());
        }
        // As libpq ignores a password file others can read: the password may be known already.
        if (const std::string problem = autocal::passwordFileProblem(file); !location.password.empty() && !problem.empty())
            throw std::runtime_error(file + " holds the records store's password but " + problem +
                                     " (or keep the password in ~/.pgpass)");
        return location;
    }
    Location location;
    location.file = defaultStoreFile();
    return location;
}

} // namespace records
