/*
 * Reads stored records back along two paths. A certificate number is checked for form, narrowed by
 * text matching in SQL and confirmed by parsing the JSON, and can yield several records; a history
 * folder leads through the store's folder notes to one event and yields at most one. Both paths
 * hand back the record's text, with the certificate's bytes when there are some.
 */
#include "CertificateRecords.h"

#include "Connection.h"
#include "HistoryFolders.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>

namespace records {
namespace {

// Certificate numbers are device, base, event and time in letters, digits and '-': nothing a
// LIKE pattern would read as a wildcard.
bool isCertificateNumber(const std::string &text)
{
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    });
}

bool namesCertificate(const std::string &recordJson, const std::string &number)
{
    // Text that does not parse gives an empty object and so an empty string, which cannot equal a
    // number that passed isCertificateNumber.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(recordJson));
    return document.object().value(QStringLiteral("certificateNumber")).toString().toStdString() == number;
}

} // namespace

std::vector<StoredRecord> recordsOfCertificate(Store &store, const std::string &number)
{
    std::vector<StoredRecord> found;
    if (!isCertificateNumber(number))
        return found;
    // The pattern narrows the rows read; the parsed field decides.
    QSqlQuery query = store.connection().run(
        QStringLiteral("SELECT c.station, c.device_id, c.io_base, e.event, e.record_json, e.certificate"
                       " FROM events e JOIN cards c ON c.card_id = e.card_id"
                       " WHERE e.step = 'record' AND e.record_json LIKE ?"),
        {QString::fromStdString("%\"certificateNumber\": \"" + number + "\"%")});
    while (query.next()) {
        // The pattern expects exactly one space after the colon, and can also match a nested field
        // or, in SQLite, another letter case; only an exact match of the top-level field counts.
        const std::string json = query.value(4).toString().toStdString();
        if (!namesCertificate(json, number))
            continue;
        const QByteArray certificate = query.value(5).toByteArray();
        // A NULL column becomes no certificate at all, and the explicit size keeps zero bytes
        // inside the PDF.
        found.push_back({{{query.value(0).toString().toStdString(), static_cast<uint32_t>(query.value(1).toLongLong()),
                           static_cast<uint16_t>(query.value(2).toLongLong())},
                          query.value(3).toLongLong()},
                         json,
                         query.value(5).isNull()
                             ? std::nullopt
                             : std::optional(std::string(certificate.constData(), certificate.size()))});
    }
    return found;
}

std::optional<StoredRecord> recordOfFolder(Store &store, const autocal::HistoryEntry &entry)
{
    const auto noted = store.notedFolders(notedName(entry));
    if (noted.empty())
        return std::nullopt;
    const EventRef ref = noted.begin()->second.event;
    const std::optional<Event> event = store.event(ref);
    if (!event || !event->recordJson)
        return std::nullopt;
    return StoredRecord{ref, *event->recordJson, event->certificate};
}

} // namespace records
