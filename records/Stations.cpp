/*
 * Keeps the folder notes of a station under its machine, login and history root, and changes the
 * name it goes by. Store::notedFolders reads the notes through stationFolders, and Store::append
 * adds one through noteStationFolder inside its own transaction. adoptNamedFolders copies notes
 * that were keyed by name, and renameStation moves tags and the settings entry to a new name. Rows
 * go in through appendRegisterRow, which here runs in a writing transaction after lockRegister;
 * noteStationFolder leaves both to its caller.
 */
#include "Stations.h"

#include "Assets.h"
#include "Connection.h"
#include "RegisterChain.h"
#include "SettingsFile.h"
#include "UtcText.h"

#include <QSqlQuery>

#include <ctime>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace records {
namespace {

QString qstring(const std::string &value)
{
    return QString::fromStdString(value);
}

std::string timeNow()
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
        settings.setValue(QLatin1String(StationNameKey), qstring(name));
    // QSettings writes lazily, so sync() forces the write now; without it status() could not yet
    // tell that the file cannot be written.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("could not write the station's name to " + settings.fileName().toStdString());
}

} // namespace

std::map<std::string, NotedFolder> stationFolders(Connection &connection, const std::optional<std::string> &folder)
{
    const StationIdentity identity = thisStationIdentity();
    // The join gives one result row per step, so a folder whose event has begin and settle comes
    // back twice and is merged below into one entry with both steps. The station is read from the
    // card's row, not from thisStation(), so the key still finds the card after a rename.
    const QString select =
        QStringLiteral("SELECT f.folder, f.event, c.station, c.device_id, c.io_base, e.step FROM station_imports f"
                       " JOIN cards c ON c.card_id = f.card_id JOIN events e ON e.card_id = f.card_id AND e.event = f.event"
                       " WHERE f.machine = ? AND f.login = ? AND f.history = ?");
    const QString machine = qstring(identity.machine), login = qstring(identity.login), history = qstring(identity.history);
    QSqlQuery query = folder ? connection.run(select + QStringLiteral(" AND f.folder = ?"),
                                              {machine, login, history, qstring(*folder)})
                             : connection.run(select, {machine, login, history});
    std::map<std::string, NotedFolder> noted;
    while (query.next()) {
        NotedFolder &entry = noted[query.value(0).toString().toStdString()];
        entry.event = {{query.value(2).toString().toStdString(), static_cast<uint32_t>(query.value(3).toLongLong()),
                        static_cast<uint16_t>(query.value(4).toLongLong())},
                       query.value(1).toLongLong()};
        // A step text that parseStep does not know adds nothing to the set, but the folder still
        // counts as noted.
        if (const auto step = parseStep(query.value(5).toString().toStdString()))
            entry.steps.insert(*step);
    }
    return noted;
}

// NOT EXISTS in the query is what makes this happen once: a folder already in station_imports for
// this identity is not selected, so a later call returns before it opens a transaction.
void adoptNamedFolders(Connection &connection)
{
    const StationIdentity identity = thisStationIdentity();
    const QString machine = qstring(identity.machine), login = qstring(identity.login), history = qstring(identity.history),
                  name = qstring(thisStation());
    // Read first: a reader's role may append nothing, and has nothing to take.
    const QString waiting = QStringLiteral(
        "SELECT f.folder, f.card_id, f.event FROM imported_folders f WHERE f.station = ? AND NOT EXISTS (SELECT 1 FROM "
        "station_imports s WHERE s.machine = ? AND s.login = ? AND s.history = ? AND s.folder = f.folder)");
    if (!connection.run(waiting, {name, machine, login, history}).next())
        return;
    connection.beginWriting();
    try {
        lockRegister(connection);
        // Asked again under the register's lock, as another program of this identity may have
        // taken the same folders since the first look.
        QSqlQuery folders = connection.run(waiting, {name, machine, login, history});
        std::vector<std::tuple<QString, qlonglong, qlonglong>> taken;
        // Gathered in full and the query finished before the first append, so no read is open on
        // the connection while rows are added to the table it looks at.
        while (folders.next())
            taken.emplace_back(folders.value(0).toString(), folders.value(1).toLongLong(), folders.value(2).toLongLong());
        folders.finish();
        const QString now = qstring(timeNow());
        for (const auto &[folder, cardId, event] : taken)
            appendRegisterRow(connection, "station_imports",
                              {{"machine", machine}, {"login", login}, {"history", history}, {"folder", folder},
                               {"card_id", cardId}, {"event", event}, {"station", name}, {"time_utc", now}});
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

// The station column only records the name in use at the time; stationFolders finds the row by
// machine, login and history.
void noteStationFolder(Connection &connection, const std::string &folder, qlonglong cardId, long event,
                       const std::string &timeUtc)
{
    const StationIdentity identity = thisStationIdentity();
    appendRegisterRow(connection, "station_imports",
                      {{"machine", qstring(identity.machine)},
                       {"login", qstring(identity.login)},
                       {"history", qstring(identity.history)},
                       {"folder", qstring(folder)},
                       {"card_id", cardId},
                       {"event", qlonglong(event)},
                       {"station", qstring(thisStation())},
                       {"time_utc", qstring(timeUtc)}});
}

// Name checks come before the transaction, so a refused name changes nothing. For a rename from
// lab1 to lab2, a lab1 card tagged A7 gets a new tag row on the lab2 card with the same device id
// and I/O base, and tagsCarried holds A7.
StationRename renameStation(Store &store, const std::string &name)
{
    if (const std::string problem = stationNameProblem(name); !problem.empty())
        throw std::invalid_argument("the name " + problem);
    StationRename rename{thisStation(), {}};
    if (name == rename.from)
        throw std::invalid_argument("this station is " + name + " already");
    const StationIdentity identity = thisStationIdentity();
    const std::string now = timeNow();
    // Read before anything changes, so that a failed commit can put the old entry back.
    const QString before = autocal::programSettings().value(QLatin1String(StationNameKey)).toString();
    Connection &connection = store.connection();
    connection.beginWriting();
    try {
        // The tags are read by one writer of the register at a time.
        lockRegister(connection);
        appendRegisterRow(connection, "station_renames",
                          {{"machine", qstring(identity.machine)},
                           {"login", qstring(identity.login)},
                           {"history", qstring(identity.history)},
                           {"old_name", qstring(rename.from)},
                           {"new_name", qstring(name)},
                           {"time_utc", qstring(now)}});
        for (const Asset &asset : assets(store)) {
            if (asset.tag.empty() || asset.card.key.station != rename.from)
                continue;
            // Only the station in the key changes. cardRow then gives the id for the new key,
            // while the old card's row and events stay as they are.
            CardInfo renamed = asset.card;
            renamed.key.station = name;
            appendRegisterRow(connection, "card_tags",
                              {{"card_id", cardRow(connection, renamed)},
                               {"tag", qstring(asset.tag)},
                               {"time_utc", qstring(now)},
                               {"station", qstring(name)}});
            rename.tagsCarried.push_back(asset.tag);
        }
        // Last step before the commit, because the settings file does not roll back with the
        // database: if this write throws, the rows appended above are undone.
        keepName(name);
    } catch (...) {
        connection.rollback();
        throw;
    }
    try {
        connection.commit();
    } catch (...) {
        connection.rollback();
        // The file already holds the new name when the commit fails. An empty earlier value makes
        // keepName remove the entry, so a station that had none is again without one.
        keepName(before.toStdString());
        throw;
    }
    return rename;
}

} // namespace records
