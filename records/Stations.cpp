#include "Stations.h"

#include "Assets.h"
#include "Connection.h"
#include "SettingsFile.h"
#include "UtcText.h"

#include <QSqlQuery>

#include <ctime>
#include <stdexcept>

namespace records {
namespace {

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

std::string utcNow()
{
    return cardmodel::utcText(std::time(nullptr), "%Y-%m-%dT%H:%M:%SZ");
}

// Sets this station's name in calib.conf; an empty name removes it.
void keepName(const std::string &name)
{
    QSettings settings = autocal::privateSettings();
    if (name.empty())
        settings.remove(QLatin1String(StationNameKey));
    else
        settings.setValue(QLatin1String(StationNameKey), text(name));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("could not write the station's name to " + settings.fileName().toStdString());
}

} // namespace

std::map<std::string, NotedFolder> stationFolders(Connection &connection, const std::optional<std::string> &folder)
{
    const StationIdentity identity = thisStationIdentity();
    const QString select =
        QStringLiteral("SELECT f.folder, f.event, c.station, c.device_id, c.io_base, e.step FROM station_imports f"
                       " JOIN cards c ON c.card_id = f.card_id JOIN events e ON e.card_id = f.card_id AND e.event = f.event"
                       " WHERE f.machine = ? AND f.login = ? AND f.history = ?");
    const QString machine = text(identity.machine), login = text(identity.login), history = text(identity.history);
    QSqlQuery query = folder ? connection.run(select + QStringLiteral(" AND f.folder = ?"),
                                              {machine, login, history, text(*folder)})
                             : connection.run(select, {machine, login, history});
    std::map<std::string, NotedFolder> noted;
    while (query.next()) {
        NotedFolder &entry = noted[query.value(0).toString().toStdString()];
        entry.event = {{query.value(2).toString().toStdString(), static_cast<uint32_t>(query.value(3).toLongLong()),
                        static_cast<uint16_t>(query.value(4).toLongLong())},
                       query.value(1).toLongLong()};
        if (const auto step = parseStep(query.value(5).toString().toStdString()))
            entry.steps.insert(*step);
    }
    return noted;
}

void adoptNamedFolders(Connection &connection)
{
    const StationIdentity identity = thisStationIdentity();
    const QString machine = text(identity.machine), login = text(identity.login), history = text(identity.history),
                  name = text(thisStation());
    // Read first: a reader's role may append nothing, and has nothing to take.
    QSqlQuery waiting = connection.run(
        QStringLiteral("SELECT count(*) FROM imported_folders f WHERE f.station = ? AND NOT EXISTS (SELECT 1 FROM "
                       "station_imports s WHERE s.machine = ? AND s.login = ? AND s.history = ? AND s.folder = f.folder)"),
        {name, machine, login, history});
    if (!waiting.next() || waiting.value(0).toLongLong() == 0)
        return;
    connection.beginWriting();
    try {
        // Another program of the station may take them at the same moment.
        connection.run(QStringLiteral("INSERT INTO station_imports (machine, login, history, folder, card_id, event, station, "
                                      "time_utc) SELECT ?, ?, ?, folder, card_id, event, station, ? FROM imported_folders "
                                      "WHERE station = ? ON CONFLICT DO NOTHING"),
                       {machine, login, history, text(utcNow()), name});
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

void noteStationFolder(Connection &connection, const std::string &folder, qlonglong cardId, long event,
                       const std::string &timeUtc)
{
    const StationIdentity identity = thisStationIdentity();
    connection.run(QStringLiteral("INSERT INTO station_imports (machine, login, history, folder, card_id, event, station, "
                                  "time_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {text(identity.machine), text(identity.login), text(identity.history), text(folder), cardId,
                    qlonglong(event), text(thisStation()), text(timeUtc)});
}

StationRename renameStation(Store &store, const std::string &name)
{
    if (const std::string problem = stationNameProblem(name); !problem.empty())
        throw std::invalid_argument("the name " + problem);
    StationRename rename{thisStation(), {}};
    if (name == rename.from)
        throw std::invalid_argument("this station is " + name + " already");
    const StationIdentity identity = thisStationIdentity();
    const std::string now = utcNow();
    const QString before = autocal::programSettings().value(QLatin1String(StationNameKey)).toString();
    Connection &connection = store.connection();
    connection.beginWriting();
    try {
        connection.run(QStringLiteral("INSERT INTO station_renames (machine, login, history, old_name, new_name, time_utc) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {text(identity.machine), text(identity.login), text(identity.history), text(rename.from),
                        text(name), text(now)});
        for (const Asset &asset : assets(store)) {
            if (asset.tag.empty() || asset.card.key.station != rename.from)
                continue;
            CardInfo renamed = asset.card;
            renamed.key.station = name;
            connection.run(QStringLiteral("INSERT INTO card_tags (card_id, tag, time_utc, station) VALUES (?, ?, ?, ?)"),
                           {cardRow(connection, renamed), text(asset.tag), text(now), text(name)});
            rename.tagsCarried.push_back(asset.tag);
        }
        keepName(name);
    } catch (...) {
        connection.rollback();
        throw;
    }
    try {
        connection.commit();
    } catch (...) {
        connection.rollback();
        keepName(before.toStdString());
        throw;
    }
    return rename;
}

} // namespace records
