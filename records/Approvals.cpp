/*
 * Stores approvals and rejections of certificates as appended rows and works out from them where
 * an event's review stands. An approval is final: the append runs in a writing transaction that
 * first asks reviewOf, which reads the rows through decisions, and refuses when it finds one.
 * appendDecision adds a single retry for a clash with another writer. Separately, findCertificate
 * leads from a certificate's number to its event through the folders noted at import.
 */
#include "Approvals.h"

#include "Assets.h"
#include "Connection.h"
#include "RegisterChain.h"
#include "UtcText.h"

#include <QSqlQuery>

#include <algorithm>
#include <ctime>

namespace records {
namespace {

// Expects the approvals table under the alias a, and four bound values in this order: station,
// device id, base, event number.
QString keyCondition()
{
    return QStringLiteral("a.card_id = (SELECT c.card_id FROM cards c WHERE c.station = ? AND c.device_id = ? "
                          "AND c.io_base = ?) AND a.event = ?");
}

// Reads columns by position, so the order must match the SELECT in decisions().
Approval approvalOf(const QSqlQuery &query, const EventRef &event)
{
    Approval approval;
    approval.event = event;
    approval.certificateNumber = query.value(0).toString().toStdString();
    // Text other than "approved" reads as a rejection, so an unknown word cannot pass for an
    // approval.
    approval.decision = query.value(1).toString() == QLatin1String("approved") ? Decision::Approved : Decision::Rejected;
    approval.login = query.value(2).toString().toStdString();
    approval.name = query.value(3).toString().toStdString();
    approval.fingerprint = query.value(4).toString().toStdString();
    approval.reason = query.value(5).toString().toStdString();
    approval.recordHash = query.value(6).toString().toStdString();
    // NULL means that no PDF was kept, which stays distinct from a PDF of zero bytes.
    if (!query.value(7).isNull()) {
        const QByteArray pdf = query.value(7).toByteArray();
        approval.certificate = std::string(pdf.constData(), static_cast<size_t>(pdf.size()));
    }
    approval.timeUtc = query.value(8).toString().toStdString();
    approval.station = query.value(9).toString().toStdString();
    return approval;
}

// Appends the decision in one transaction, unless the certificate is approved already.
void appendOnce(Store &store, Approval approval)
{
    Connection &connection = store.connection();
    // Begun before the review is read, so that the check and the append belong to the same
    // transaction.
    connection.beginWriting();
    try {
        if (const auto review = reviewOf(store, approval.event); review && review->decision == Decision::Approved)
            connection.fail("certificate " + approval.certificateNumber + " was approved by " + review->name + " on " +
                            review->timeUtc.substr(0, 10) + " already");
        // Time and station are set here, over whatever the caller filled in.
        approval.timeUtc = cardmodel::utcText(std::time(nullptr), "%Y-%m-%dT%H:%M:%SZ");
        approval.station = thisStation();
        // Without a certificate the value is a null that still has the byte array type, so the
        // column gets NULL and not empty bytes.
        const QVariant pdf = approval.certificate
                                 ? QVariant(QByteArray(approval.certificate->data(),
                                                       static_cast<qsizetype>(approval.certificate->size())))
                                 : QVariant(QMetaType(QMetaType::QByteArray));
        // A decision does not create its card: an unknown one is an error here, whereas cardRow
        // would add it.
        const auto card = cardId(connection, approval.event.card);
        if (!card)
            connection.fail("the store holds no card " + cardText(approval.event.card));
        appendRegisterRow(connection, "approvals",
                          {{"card_id", *card},
                           {"event", qlonglong(approval.event.number)},
                           {"certificate_number", QString::fromStdString(approval.certificateNumber)},
                           {"decision", QString::fromStdString(decisionText(approval.decision))},
                           {"login", QString::fromStdString(approval.login)},
                           {"name", QString::fromStdString(approval.name)},
                           {"fingerprint", QString::fromStdString(approval.fingerprint)},
                           {"reason", QString::fromStdString(approval.reason)},
                           {"record_hash", QString::fromStdString(approval.recordHash)},
                           {"certificate", pdf},
                           {"time_utc", QString::fromStdString(approval.timeUtc)},
                           {"station", QString::fromStdString(approval.station)}});
        connection.commit();
    } catch (...) {
        // The transaction is closed before the error travels on, so appendDecision can begin a new
        // one for its second try.
        connection.rollback();
        throw;
    }
}

// Events whose history folder, imported by any station, has this certificate's name: the
// number is the card's folder and the event's folder without its kind.
std::vector<EventRef> eventsOfFolder(Store &store, const std::string &number)
{
    std::vector<EventRef> found;
    // Finds the second dash. "48F0-E800-000012-20261216T070102Z" is cut at index 9 into the folder
    // "48F0-E800/000012-20261216T070102Z"; a number with fewer than two dashes names no folder.
    const size_t cut = number.find('-', number.find('-') + 1);
    if (number.find('-') == std::string::npos || cut == std::string::npos)
        return found;
    const QString folder = QString::fromStdString(number.substr(0, cut) + "/" + number.substr(cut + 1));
    // Imports are noted under the station's identity; a store's older ones under its name.
    QSqlQuery query = store.connection().run(
        QStringLiteral("SELECT f.station, f.event, c.station, c.device_id, c.io_base FROM "
                       "(SELECT station, card_id, event, folder FROM station_imports UNION "
                       "SELECT station, card_id, event, folder FROM imported_folders) f "
                       "JOIN cards c ON c.card_id = f.card_id WHERE f.folder IN (?, ?) ORDER BY f.station"),
        {folder + QStringLiteral("-auto"), folder + QStringLiteral("-verify")});
    // Matches imported by other stations, used when this station has none.
    std::vector<EventRef> elsewhere;
    // One event can come back once for each station that imported it. It is counted once across
    // both lists, or findCertificate would take it for several certificates.
    const auto isNew = [&](const EventRef &ref) {
        const auto same = [&](const EventRef &other) { return other.card == ref.card && other.number == ref.number; };
        return std::none_of(found.begin(), found.end(), same) && std::none_of(elsewhere.begin(), elsewhere.end(), same);
    };
    while (query.next()) {
        const EventRef ref{{query.value(2).toString().toStdString(), static_cast<uint32_t>(query.value(3).toLongLong()),
                            static_cast<uint16_t>(query.value(4).toLongLong())},
                           query.value(1).toLongLong()};
        if (isNew(ref))
            (query.value(0).toString().toStdString() == thisStation() ? found : elsewhere).push_back(ref);
    }
    // Matches of this station hide the others, so a number found once here is not ambiguous
    // because another station has it too.
    return found.empty() ? elsewhere : found;
}

} // namespace

std::string decisionText(Decision decision)
{
    // These words are also what the decision column holds and approvalOf compares with, so
    // changing one would alter how stored rows are read.
    return decision == Decision::Approved ? "approved" : "rejected";
}

void appendDecision(Store &store, Approval approval)
{
    // A second try finds the approval that another signatory appended first.
    for (int attempt = 1;; ++attempt) {
        try {
            // Passed as a copy, so the approval is still whole for the second try and for the
            // error message.
            appendOnce(store, approval);
            return;
        } catch (const RetryableError &) {
            // A second clash ends the loop. Errors of other kinds, such as the refusal of a
            // certificate approved already, are not retried.
            if (attempt == 2)
                throw StoreError("certificate " + approval.certificateNumber + " was approved meanwhile");
        }
    }
}

std::vector<Approval> decisions(Store &store, const EventRef &event)
{
    // For a card the store does not hold, the subselect in the condition yields NULL, which equals
    // nothing, and the list comes back empty.
    QSqlQuery query = store.connection().run(
        QStringLiteral("SELECT a.certificate_number, a.decision, a.login, a.name, a.fingerprint, a.reason, a.record_hash, "
                       "a.certificate, a.time_utc, a.station FROM approvals a WHERE ") +
            keyCondition() + QStringLiteral(" ORDER BY a.approval_id"),
        {QString::fromStdString(event.card.station), qlonglong(event.card.deviceId), qlonglong(event.card.ioBase),
         qlonglong(event.number)});
    std::vector<Approval> found;
    while (query.next())
        found.push_back(approvalOf(query, event));
    return found;
}

std::optional<Approval> reviewOf(Store &store, const EventRef &event)
{
    std::optional<Approval> review;
    // Walks from oldest to newest and replaces the pick while it is a rejection: rejected,
    // rejected, approved ends at the approval, two rejections end at the second. Once an approval
    // is picked, later rows do not displace it.
    for (Approval &decision : decisions(store, event))
        if (!review || review->decision == Decision::Rejected)
            review = std::move(decision);
    return review;
}

EventRef findCertificate(Store &store, const std::string &number)
{
    const std::vector<EventRef> found = eventsOfFolder(store, number);
    if (found.size() == 1)
        return found.front();
    if (found.size() > 1)
        throw StoreError("several stations have a certificate " + number +
                         "; name its event as STATION/BASE:N (calib-cli audit ASSET lists them)");
    // Event names are tried after the folder search found nothing. "E800:12" has no dashes, so
    // that search returned without a query.
    if (number.find(':') != std::string::npos)
        return findEvent(store, number);
    throw StoreError("the records store has no certificate " + number);
}

std::string reviewText(const std::optional<Approval> &review)
{
    // A draft has no row of its own; it is the absence of a decision.
    return review ? decisionText(review->decision) : "draft";
}

} // namespace records
