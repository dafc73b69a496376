// The records store: every card's events, append-only, in one database that one station or a
// whole lab shares (Location.h). Nothing in it is updated or deleted: an event is a run of rows
// (Row.h), each chained to the card's row before it by its hash (Chain.h).
#pragma once

#include "CalRegisters.h"
#include "Chain.h"
#include "History.h"
#include "Location.h"
#include "Row.h"
#include "Station.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace records {

class Connection;

// The schema this program writes; a store of a newer one is refused.
inline constexpr int SchemaVersion = 7;

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The store was made by a newer program: nothing is read or written.
class NewerSchemaError : public StoreError {
public:
    using StoreError::StoreError;
};

enum class EventState {
    Closed,        // settled, with its record when its kind has one
    Running,       // the process that writes the card runs on this station
    Interrupted,   // that process is gone (or the event was imported interrupted)
    RecordMissing, // settled, but the run's record never came
    OpenElsewhere, // not settled, begun on another station: whether it runs cannot be told here
};

// A card's event as its rows tell it.
struct Event {
    CardKey card;
    long number = 0;
    std::string kind;    // "auto", "verify", "load", "restore"
    std::string timeUtc; // of its begin row
    std::string station; // that began it
    EventState state = EventState::Closed;
    std::optional<std::string> writer; // the in-progress mark of the begin row
    CalImage asFound{};
    std::optional<CalImage> asLeft;
    std::optional<std::string> recordJson;
    std::optional<std::string> certificate;
    std::string hash; // of its newest row
};

struct EventRef {
    CardKey card;
    long number = 0;
};

// A history folder noted as imported: the store's event for it and the steps that event has.
struct NotedFolder {
    EventRef event;
    std::set<Step> steps;
};

// The store's key of the card's row; none before the card's first row.
std::optional<qlonglong> cardId(Connection &connection, const CardKey &card);

class Store {
public:
    static constexpr std::chrono::milliseconds DefaultBusyTimeout{10000};

    // Connects to the store at location, creating an SQLite file (and its folder) when missing,
    // and brings its schema up to SchemaVersion in one transaction. A locked SQLite file is
    // waited for up to busyTimeout. Throws NewerSchemaError for a newer store, StoreError for
    // anything else, each one line naming the store without its password; a station whose
    // name cannot be used (stationProblem) opens no store.
    static std::unique_ptr<Store> open(const Location &location,
                                       std::chrono::milliseconds busyTimeout = DefaultBusyTimeout);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    const Location &location() const;
    // What opening the store did to it that the user should hear of (one line), else empty.
    const std::string &migrationNote() const { return m_migrationNote; }
    // For the store's own parts (Assets.h) that read and append tables of their own.
    Connection &connection() { return *m_connection; }

    // Appends the event's begin row with the block as found and this process's in-progress
    // mark, committed when it returns: only then may the card be written.
    EventRef begin(const CardInfo &card, autocal::EntryKind kind, const CalImage &asFound,
                   std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
    // The block the event left.
    void keepAsLeft(const EventRef &event, const CalImage &asLeft);
    // The block on the card is final.
    void settle(const EventRef &event);
    // The run's record.json text and certificate PDF.
    void keepRecord(const EventRef &event, const std::string &recordJson, const std::string &certificatePdf);

    std::vector<CardInfo> cards();
    // The card's rows in chain order.
    std::vector<Row> rows(const CardKey &card);
    // The card's events, newest first.
    std::vector<Event> events(const CardKey &card);
    std::optional<Event> event(const EventRef &ref);
    // Every card's chain and the register's checked (Chain.h, RegisterChain.h); empty when all hold.
    std::vector<Finding> audit();

    // History folders (relative to the history root) this station has imported already, or the
    // one named, with their events: an event whose steps were not all copied yet is completed
    // from its folder. Folders are noted under the station's identity (Station.h).
    std::map<std::string, NotedFolder> notedFolders(const std::optional<std::string> &folder = std::nullopt);
    // Appends rows for card in one transaction: each row's step, kind, time and contents as
    // given; its sequence, event number (a begin row starts the next event, the others belong
    // to event), station and hashes from the store. When importedFolder is given, notes it as
    // imported in the same transaction. Rows of an event that has their step already are left
    // out: as-left, settle and record come once, whichever program appends them first.
    // Returns the event number of the rows; 0, appending nothing, when that folder is noted
    // already.
    long append(const CardInfo &card, std::vector<Row> rows, long event = 0,
                const std::optional<std::string> &importedFolder = std::nullopt);

private:
    Store(std::unique_ptr<Connection> connection, std::string migrationNote);
    std::unique_ptr<Connection> m_connection;
    std::string m_migrationNote;
};

} // namespace records
