#include "Location.h"

#include "History.h"

#include <QSettings>
#include <QUrl>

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

Location parseUrl(const std::string &text)
{
    const std::string shown = withoutPassword(text);
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const auto fail = [&](const std::string &why) { throw std::runtime_error(shown + " is not a records store: " + why); };
    if (!url.isValid())
        fail("not a valid URL");
    if (url.hasQuery() || url.hasFragment())
        fail("a store URL takes no '?' or '#' part");
    Location location;
    location.kind = Location::Kind::Postgresql;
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
    const QSettings settings(QStringLiteral("Kordel"), QStringLiteral("calib"));
    const std::string text = settings.value(QStringLiteral("records/location")).toString().toStdString();
    if (!text.empty()) {
        try {
            return parseLocation(text);
        } catch (const std::runtime_error &error) {
            throw std::runtime_error(settings.fileName().toStdString() + ", records/location: " + error.what());
        }
    }
    Location location;
    location.file = defaultStoreFile();
    return location;
}

} // namespace records
