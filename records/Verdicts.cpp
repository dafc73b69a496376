/*
 * Reduces a record's JSON to two words and appends them to the verdicts table, with the kind and
 * time of the event's begin row. noteVerdict handles one record row, noteVerdictsOfRecords a whole
 * store; both go through insertVerdict, so their rows have the same form.
 */
#include "Verdicts.h"

#include "Conformity.h"
#include "Connection.h"
#include "Record.h"
#include "RegisterChain.h"

#include <tuple>
#include <vector>

namespace records {
namespace {

void insertVerdict(Connection &connection, qlonglong cardId, qlonglong event, const QString &kind, const QString &timeUtc,
                   const std::string &recordJson)
{
    const RecordVerdict verdict = recordVerdict(recordJson);
    appendRegisterRow(connection, "verdicts",
                      {{"card_id", cardId},
                       {"event", event},
                       {"kind", kind},
                       {"time_utc", timeUtc},
                       {"verdict", QString::fromStdString(verdict.verdict)},
                       {"traceability", QString::fromStdString(verdict.traceability)}},
                      true);
}

} // namespace

RecordVerdict recordVerdict(const std::string &recordJson)
{
    // A record that fails to parse becomes a verdict of its own, so one damaged record does not
    // stop the pass over a whole store. Exceptions not derived from std::runtime_error still reach
    // the caller.
    try {
        const autocal::Record record = autocal::parseRecordJson(recordJson);
        return {autocal::verdictWord(record.result.verdict), autocal::traceabilityWord(autocal::traceabilityOf(record))};
    } catch (const std::runtime_error &) {
        return {"unreadable", "not traceable"};
    }
}

void noteVerdict(Connection &connection, qlonglong cardId, const Row &row)
{
    if (!row.recordJson)
        return;
    QSqlQuery begin = connection.run(
        QStringLiteral("SELECT kind, time_utc FROM events WHERE card_id = ? AND event = ? AND step = 'begin'"),
        {cardId, qlonglong(row.event)});
    // Without a begin row there is no kind or time to store, so nothing is inserted.
    if (begin.next())
        insertVerdict(connection, cardId, row.event, begin.value(0).toString(), begin.value(1).toString(), *row.recordJson);
}

void noteVerdictsOfRecords(Connection &connection)
{
    // All rows are read before the first insert, so no insert runs while the select is still being
    // stepped through on the same connection.
    std::vector<std::tuple<qlonglong, qlonglong, QString, QString, std::string>> records;
    // The inner join leaves out a record without a begin row, just as noteVerdict does.
    QSqlQuery query = connection.run(
        QStringLiteral("SELECT r.card_id, r.event, b.kind, b.time_utc, r.record_json FROM events r JOIN events b "
                       "ON b.card_id = r.card_id AND b.event = r.event AND b.step = 'begin' "
                       "WHERE r.step = 'record' AND r.record_json IS NOT NULL"));
    while (query.next())
        records.emplace_back(query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                             query.value(3).toString(), query.value(4).toString().toStdString());
    for (const auto &[card, event, kind, time, json] : records)
        insertVerdict(connection, card, event, kind, time, json);
}

} // namespace records
