/*
 * Writes and reads the cards' event chains. begin, keepAsLeft, settle and keepRecord each build
 * one row and hand it to append, which alone inserts into events: it numbers the row, links it to
 * the card's last hash and commits, trying again when another writer got in first. Reading goes
 * the other way, from rows through eventsOf, which folds a card's rows into events and has stateOf
 * work out how each stands. The calls go through one Connection, so a read made inside append
 * belongs to its transaction.
 */
#include "Store.h"

#include "Assets.h"
#include "Connection.h"
#include "HistoryMark.h"
#include "RegisterChain.h"
#include "Schema.h"
#include "Stations.h"
#include "UtcText.h"
#include "Verdicts.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <thread>

namespace records {

namespace {

// Two writers of one PostgreSQL store that keep choosing the same next row: each try takes a
// few milliseconds, so this many tries only run out when something else is wrong.
constexpr int AppendTries = 50;

// A missing value becomes a null QVariant that still has its type, so it is stored as SQL NULL and
// optionalBytes turns it back into nullopt. text and optionalText do the same for strings.
QVariant bytes(const std::optional<std::string> &value)
{
    return value ? QVariant(QByteArray(value->data(), static_cast<qsizetype>(value->size())))
                 : QVariant(QMetaType(QMetaType::QByteArray));
}

QVariant text(const std::optional<std::string> &value)
{
    return value ? QVariant(QString::fromStdString(*value)) : QVariant(QMetaType(QMetaType::QString));
}

std::optional<std::string> optionalBytes(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    const QByteArray data = value.toByteArray();
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

std::optional<std::string> optionalText(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<std::string>(value.toString().toStdString());
}

std::string blockBytes(const CalImage &block)
{
    return std::string(reinterpret_cast<const char *>(block.data()), block.size());
}

// Data of any size other than CalBlockSize counts as no block, so a short or long value is never
// copied into the fixed-size image.
std::optional<CalImage> blockOf(const std::optional<std::string> &data)
{
    if (!data || data->size() != CalBlockSize)
        return std::nullopt;
    CalImage block{};
    std::copy(data->begin(), data->end(), block.begin());
    return block;
}

std::string utcOf(std::chrono::system_clock::time_point when)
{
    return cardmodel::utcText(std::chrono::system_clock::to_time_t(when), "%Y-%m-%dT%H:%M:%SZ");
}

// Columns are read by position: the order must stay that of the SELECT in Store::rows, and a
// column added there in the middle shifts all that follow. The card is not among them, so the
// caller passes it.
Row rowOf(const QSqlQuery &query, const CardKey &card)
{
    Row row;
    row.card = card;
    row.sequence = query.value(0).toLongLong();
    row.event = query.value(1).toLongLong();
    row.step = parseStep(query.value(2).toString().toStdString()).value_or(Step::Begin);
    row.kind = query.value(3).toString().toStdString();
    row.timeUtc = query.value(4).toString().toStdString();
    row.station = query.value(5).toString().toStdString();
    row.writer = optionalText(query.value(6));
    row.recordJson = optionalText(query.value(7));
    row.asFound = optionalBytes(query.value(8));
    row.asLeft = optionalBytes(query.value(9));
    row.certificate = optionalBytes(query.value(10));
    row.previousHash = query.value(11).toString().toStdString();
    row.hash = query.value(12).toString().toStdString();
    return row;
}

// The order of the tests matters. A settled event is judged without looking at its writer: auto
// and verify need a record, other kinds are closed at once. The writer's mark means something only
// on the machine that made it, so an event of another station is sorted out before isRunning is
// asked. A missing or unreadable mark counts as interrupted.
EventState stateOf(const Event &event, bool settled)
{
    if (settled)
        return (event.kind == "auto" || event.kind == "verify") && !event.recordJson ? EventState::RecordMissing
                                                                                     : EventState::Closed;
    if (event.station != thisStation())
        return EventState::OpenElsewhere;
    const auto writer = event.writer ? autocal::parseMark(*event.writer) : std::nullopt;
    return writer && autocal::isRunning(*writer) ? EventState::Running : EventState::Interrupted;
}

// The card's events from its rows in chain order.
std::vector<Event> eventsOf(const std::vector<Row> &rows)
{
    std::map<long, Event> events;
    std::map<long, bool> settled;
    for (const Row &row : rows) {
        Event &event = events[row.event];
        // Overwritten by each row, so it ends as the hash of the event's last row; this relies on
        // the rows coming in chain order.
        event.hash = row.hash;
        switch (row.step) {
        case Step::Begin:
            event.card = row.card;
            event.number = row.event;
            event.kind = row.kind;
            event.timeUtc = row.timeUtc;
            event.station = row.station;
            event.writer = row.writer;
            // The as-found block is not optional in Event, so one that is missing or of the wrong
            // size shows as a default CalImage. The as-left block stays absent instead.
            event.asFound = blockOf(row.asFound).value_or(CalImage{});
            break;
        case Step::AsLeft: event.asLeft = blockOf(row.asLeft); break;
        case Step::Settle: settled[row.event] = true; break;
        case Step::Record:
            event.recordJson = row.recordJson;
            event.certificate = row.certificate;
            break;
        }
    }
    std::vector<Event> newestFirst;
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        // Only a begin row sets number, and append counts events from 1, so 0 here means that no
        // begin row was seen.
        if (it->second.number == 0)
            continue; // rows of an event whose begin is gone: audit names them
        // Worked out after all rows are read, since a settle or record row may come long after the
        // begin row. An event without a settle row gets false from the map.
        it->second.state = stateOf(it->second, settled[it->first]);
        newestFirst.push_back(std::move(it->second));
    }
    return newestFirst;
}

} // namespace

// Only looks the card up and adds nothing, so reading an unknown card leaves the store as it was.
std::optional<qlonglong> cardId(Connection &connection, const CardKey &card)
{
    QSqlQuery query = connection.run(
        QStringLiteral("SELECT card_id FROM cards WHERE station = ? AND device_id = ? AND io_base = ?"),
        {QString::fromStdString(card.station), qlonglong(card.deviceId), qlonglong(card.ioBase)});
    if (!query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

std::unique_ptr<Store> Store::open(const Location &location, std::chrono::milliseconds busyTimeout)
{
    // Tested before the connection is made, so a station with an unusable name neither creates an
    // SQLite file nor migrates a store.
    if (const std::string problem = stationProblem(); !problem.empty())
        throw StoreError(problem + "; the records store " + displayText(location) + " was not opened");
    auto connection = std::make_unique<Connection>(location, busyTimeout);
    std::string note = migrate(*connection);
    return std::unique_ptr<Store>(new Store(std::move(connection), std::move(note)));
}

Store::Store(std::unique_ptr<Connection> connection, std::string migrationNote)
    : m_connection(std::move(connection)), m_migrationNote(std::move(migrationNote))
{
}

Store::~Store() = default;

const Location &Store::location() const
{
    return m_connection->location();
}

// The writer's mark is kept with the begin row so that stateOf can later tell a run still going
// from one whose process is gone. No event number is passed: append picks the next one, and it
// goes into the EventRef returned.
EventRef Store::begin(const CardInfo &card, autocal::EntryKind kind, const CalImage &asFound,
                      std::chrono::system_clock::time_point when)
{
    Row row;
    row.step = Step::Begin;
    row.kind = autocal::kindText(kind);
    row.timeUtc = utcOf(when);
    row.writer = autocal::markText(autocal::thisProcess());
    row.asFound = blockBytes(asFound);
    return {card.key, append(card, {row})};
}

// Only the card's key is filled in, as EventRef holds no model, slot or tag. Keeping a second
// as-left block for the same event changes nothing: append drops the row and the first block
// stands.
void Store::keepAsLeft(const EventRef &event, const CalImage &asLeft)
{
    Row row;
    row.step = Step::AsLeft;
    row.asLeft = blockBytes(asLeft);
    append({event.card, {}, {}, {}}, {row}, event.number);
}

void Store::settle(const EventRef &event)
{
    Row row;
    row.step = Step::Settle;
    append({event.card, {}, {}, {}}, {row}, event.number);
}

// The record step is the one that makes append take the register's lock and note a verdict along
// with the row.
void Store::keepRecord(const EventRef &event, const std::string &recordJson, const std::string &certificatePdf)
{
    Row row;
    row.step = Step::Record;
    row.recordJson = recordJson;
    row.certificate = certificatePdf;
    append({event.card, {}, {}, {}}, {row}, event.number);
}

// Each try starts afresh: it opens a transaction, reads the end of the chain and numbers the rows
// from there, overwriting what a failed try had set. If the card's last row is 7 and its newest
// event 3, a begin row becomes row 8 of event 4, while a settle row for event 3 becomes row 8 of
// event 3. An import may pass several rows that start with a begin row; they share one event
// number.
long Store::append(const CardInfo &card, std::vector<Row> rows, long event, const std::optional<std::string> &importedFolder)
{
    const std::string now = utcOf(std::chrono::system_clock::now());
    for (int attempt = 1;; ++attempt) {
        m_connection->beginWriting();
        try {
            // Rows that the register notes too wait for its other writers before any row of the
            // card's chain, never after (RegisterChain.h).
            if (importedFolder || std::any_of(rows.begin(), rows.end(), [](const Row &row) { return row.step == Step::Record; }))
                lockRegister(*m_connection);
            const qlonglong id = cardRow(*m_connection, card);
            // Another program of this station imported it meanwhile.
            if (importedFolder && !notedFolders(*importedFolder).empty()) {
                m_connection->rollback();
                return 0;
            }
            QSqlQuery last = m_connection->run(
                QStringLiteral("SELECT sequence, hash FROM events WHERE card_id = ? ORDER BY sequence DESC LIMIT 1"), {id});
            // A card without rows leaves sequence at 0 and previous empty, so its first row gets
            // sequence 1 and an empty previousHash.
            long sequence = last.next() ? last.value(0).toLongLong() : 0;
            std::string previous = sequence ? last.value(1).toString().toStdString() : std::string();
            QSqlQuery events = m_connection->run(
                QStringLiteral("SELECT max(event) FROM events WHERE card_id = ? AND step = 'begin'"), {id});
            // max() over no rows is NULL, which reads as 0, so a card's first event is number 1.
            const long newest = events.next() ? events.value(0).toLongLong() : 0;
            if (rows.empty() || rows.front().step != Step::Begin) {
                // Rows that do not start with a begin row must belong to an event that has one, so
                // 0 or a number past the newest is refused before anything is inserted.
                if (event < 1 || event > newest)
                    m_connection->fail("has no event " + std::to_string(event) + " of card " + cardText(card.key));
                QSqlQuery had = m_connection->run(QStringLiteral("SELECT step FROM events WHERE card_id = ? AND event = ?"),
                                                  {id, qlonglong(event)});
                std::set<Step> steps;
                while (had.next())
                    if (const auto step = parseStep(had.value(0).toString().toStdString()))
                        steps.insert(*step);
                // Looked up within the transaction, so a repeated call finds the step there and
                // adds no second row. When nothing is left, the transaction is given up and the
                // event's number returned as if the row had just been added.
                std::erase_if(rows, [&](const Row &row) { return steps.count(row.step) > 0; });
                if (rows.empty()) {
                    m_connection->rollback();
                    return event;
                }
            } else {
                event = newest + 1;
            }
            for (Row &row : rows) {
                row.card = card.key;
                row.sequence = ++sequence;
                row.event = event;
                if (row.timeUtc.empty())
                    row.timeUtc = now;
                // The station that appends the row, which need not be the one in the card's key.
                row.station = thisStation();
                row.previousHash = previous;
                // Computed after the fields above are set, and then handed on as the next row's
                // previousHash. Setting a field after this line would leave the stored row at odds
                // with its hash.
                row.hash = rowHash(row);
                previous = row.hash;
                m_connection->run(
                    QStringLiteral("INSERT INTO events (card_id, sequence, event, step, kind, time_utc, station, writer, "
                                   "record_json, as_found, as_left, certificate, previous_hash, hash) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, qlonglong(row.sequence), qlonglong(row.event), QString::fromStdString(stepText(row.step)),
                     row.kind.empty() ? text(std::nullopt) : text(row.kind), QString::fromStdString(row.timeUtc),
                     QString::fromStdString(row.station), text(row.writer), text(row.recordJson), bytes(row.asFound),
                     bytes(row.asLeft), bytes(row.certificate), QString::fromStdString(row.previousHash),
                     QString::fromStdString(row.hash)});
                if (row.step == Step::Record)
                    noteVerdict(*m_connection, id, row);
            }
            // Noted before the commit, so a folder is never marked as imported without its rows,
            // nor its rows kept without the mark.
            if (importedFolder)
                noteStationFolder(*m_connection, *importedFolder, id, event, now);
            m_connection->commit();
            return event;
        } catch (const RetryableError &error) {
            // The failed transaction must end before the next try can begin one. The wait grows by
            // a millisecond each time, 1 to 49 ms or about 1.2 seconds in all, which lets
            // competing writers drift apart. Other errors are not tried again.
            m_connection->rollback();
            if (attempt == AppendTries)
                m_connection->fail("kept refusing a new row of card " + cardText(card.key) + ": " + error.what());
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
        } catch (...) {
            m_connection->rollback();
            throw;
        }
    }
}

std::vector<CardInfo> Store::cards()
{
    std::vector<CardInfo> cards;
    // The slot comes from the SQL that currentSlotSql() supplies, the other values from the card's
    // own row. As in rowOf, the column order must match the reads below.
    QSqlQuery query = m_connection->run(QStringLiteral("SELECT c.station, c.device_id, c.io_base, c.model, ") +
                                        currentSlotSql() +
                                        QStringLiteral(", c.asset_tag FROM cards c ORDER BY c.station, c.io_base, c.device_id"));
    while (query.next())
        cards.push_back({{query.value(0).toString().toStdString(), static_cast<uint32_t>(query.value(1).toLongLong()),
                          static_cast<uint16_t>(query.value(2).toLongLong())},
                         query.value(3).toString().toStdString(),
                         query.value(4).toString().toStdString(),
                         query.value(5).toString().toStdString()});
    return cards;
}

std::vector<Row> Store::rows(const CardKey &card)
{
    std::vector<Row> rows;
    const auto id = cardId(*m_connection, card);
    if (!id)
        return rows;
    QSqlQuery query = m_connection->run(
        QStringLiteral("SELECT sequence, event, step, kind, time_utc, station, writer, record_json, as_found, as_left, "
                       "certificate, previous_hash, hash FROM events WHERE card_id = ? ORDER BY sequence"),
        {*id});
    while (query.next())
        rows.push_back(rowOf(query, card));
    return rows;
}

std::vector<Event> Store::events(const CardKey &card)
{
    return eventsOf(rows(card));
}

// Builds all the card's events to find one, so its cost grows with the whole chain, blocks and
// certificates included. To read several events of a card, call events once.
std::optional<Event> Store::event(const EventRef &ref)
{
    for (Event &event : events(ref.card))
        if (event.number == ref.number)
            return std::move(event);
    return std::nullopt;
}

// Findings come card by card in the order of cards(), then those of the register. Each card's rows
// are read in full.
std::vector<Finding> Store::audit()
{
    std::vector<Finding> findings;
    for (const CardInfo &card : cards())
        for (Finding &finding : auditChain(rows(card.key)))
            findings.push_back(std::move(finding));
    for (Finding &finding : auditRegister(*m_connection))
        findings.push_back(std::move(finding));
    return findings;
}

std::map<std::string, NotedFolder> Store::notedFolders(const std::optional<std::string> &folder)
{
    return stationFolders(*m_connection, folder);
}

} // namespace records
