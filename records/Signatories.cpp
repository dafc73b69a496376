/*
 * Keeps the list of who may sign certificates, and the policy on approving one's own runs, as rows
 * that are appended and not updated. Each change first passes an ownership check, then adds a
 * register row stamped with the current time and station. Reading runs the other way: the newest
 * row for a login or setting decides, so a removal or a changed policy is one more row and the
 * earlier ones remain as history.
 */
#include "Signatories.h"

#include "Connection.h"
#include "RegisterChain.h"
#include "UtcText.h"

#include <QSqlQuery>

#include <algorithm>
#include <ctime>

namespace records {
namespace {

// The reader and the writer of the policy share this key; rows stored under another spelling would
// no longer be found, and the policy would read as no.
const QString SelfApproval = QStringLiteral("self-approval");

std::string utcNow()
{
    return cardmodel::utcText(std::time(nullptr), "%Y-%m-%dT%H:%M:%SZ");
}

// The lab's signatories and policy are the owner's to set: on PostgreSQL a station's role may
// append runs, but must not make itself a signatory.
void requireOwner(Connection &connection, const std::string &what)
{
    // Ownership is a matter of PostgreSQL roles, so on the other database every caller passes.
    if (!connection.isPostgresql())
        return;
    // MEMBER also accepts a role that belongs to the owning role, not just the owner itself.
    QSqlQuery query = connection.run(
        QStringLiteral("SELECT t.tableowner, pg_has_role(current_user, t.tableowner, 'MEMBER') FROM pg_tables t "
                       "WHERE t.schemaname = current_schema() AND t.tablename = 'signatories'"));
    // No row means the table was not found in the current schema, which is refused too; the
    // owner's name is read only when there is a row to read it from.
    if (!query.next() || !query.value(1).toBool())
        connection.fail("only the store's owner" +
                        (query.isValid() ? " (" + query.value(0).toString().toStdString() + ")" : std::string()) +
                        " may " + what + "; connect as that role");
}

// The signatory's own addedUtc and station are ignored: the row takes the time and station of this
// call.
void appendRow(Store &store, const Signatory &signatory, const char *action)
{
    // An empty text is stored as NULL, as in a removal row, which has neither certificate nor
    // fingerprint.
    const auto textOrNull = [](const std::string &text) {
        return text.empty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QString::fromStdString(text));
    };
    appendOneRegisterRow(store.connection(), "signatories",
                         {{"login", QString::fromStdString(signatory.login)},
                          {"name", QString::fromStdString(signatory.name)},
                          {"certificate", textOrNull(signatory.certificate)},
                          {"fingerprint", textOrNull(signatory.fingerprint)},
                          {"action", QString::fromLatin1(action)},
                          {"time_utc", QString::fromStdString(utcNow())},
                          {"station", QString::fromStdString(thisStation())}});
}

} // namespace

std::string loginProblem(const std::string &login)
{
    if (login.empty() || login.size() > 32)
        return "a login has 1 to 32 characters";
    // Explicit ASCII ranges keep the result independent of the locale: "ann-2" passes, "-ann" and
    // "ann b" do not.
    if (login.front() == '-' || !std::all_of(login.begin(), login.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                   c == '-';
        }))
        return "a login is letters, digits, '.', '_' and '-', not starting with '-'";
    return {};
}

void addSignatory(Store &store, const Signatory &signatory)
{
    requireOwner(store.connection(), "add signatories");
    appendRow(store, signatory, "added");
}

void removeSignatory(Store &store, const std::string &login)
{
    requireOwner(store.connection(), "remove signatories");
    // The lookup also supplies the name, which the removal row needs because that column is NOT
    // NULL.
    const auto current = findSignatory(store, login);
    if (!current)
        throw StoreError(login + " is not a signatory");
    appendRow(store, {login, current->name, {}, {}, {}, {}}, "removed");
}

std::vector<Signatory> signatories(Store &store)
{
    // Each login's newest row, in the order they were appended.
    QSqlQuery query = store.connection().run(
        QStringLiteral("SELECT s.login, s.name, s.certificate, s.fingerprint, s.action, s.time_utc, s.station "
                       "FROM signatories s WHERE s.signatory_id = (SELECT max(n.signatory_id) FROM signatories n "
                       "WHERE n.login = s.login) ORDER BY s.login"));
    std::vector<Signatory> found;
    // The action is tested only after the newest row is chosen. With row 1 "added" and row 2
    // "removed", row 2 is chosen and the login dropped; filtering in the inner query would bring
    // row 1 back.
    while (query.next())
        if (query.value(4).toString() == QLatin1String("added"))
            found.push_back({query.value(0).toString().toStdString(), query.value(1).toString().toStdString(),
                             query.value(2).toString().toStdString(), query.value(3).toString().toStdString(),
                             query.value(5).toString().toStdString(), query.value(6).toString().toStdString()});
    return found;
}

std::optional<Signatory> findSignatory(Store &store, const std::string &login)
{
    // The temporary list lives until the loop ends, so the match can be moved out of it. Logins
    // compare exactly, including case.
    for (Signatory &signatory : signatories(store))
        if (signatory.login == login)
            return std::move(signatory);
    return std::nullopt;
}

bool selfApprovalAllowed(Store &store)
{
    QSqlQuery query = store.connection().run(
        QStringLiteral("SELECT value FROM lab_settings WHERE name = ? ORDER BY setting_id DESC LIMIT 1"), {SelfApproval});
    // With no row yet, or any value other than "yes", the answer is no.
    return query.next() && query.value(0).toString() == QLatin1String("yes");
}

void setSelfApproval(Store &store, bool allowed)
{
    requireOwner(store.connection(), "set the lab's approval policy");
    appendOneRegisterRow(store.connection(), "lab_settings",
                         {{"name", SelfApproval},
                          {"value", allowed ? QStringLiteral("yes") : QStringLiteral("no")},
                          {"time_utc", QString::fromStdString(utcNow())},
                          {"station", QString::fromStdString(thisStation())}});
}

} // namespace records
