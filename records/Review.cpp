/*
 * Takes a calibration's certificate from draft to a signatory's decision. findDraft gathers the
 * stored record, the event's folder and any earlier review into a Draft; approve and reject check
 * that draft, append the decision to the store and return it as the store then holds it. An
 * approval also signs a newly painted certificate and, once the store has it, files it in the
 * event's folder. Where the store cannot answer, the files in that folder tell whether an event
 * was approved.
 */
#include "Review.h"

#include "Assets.h"
#include "Certificate.h"
#include "DurableFile.h"
#include "HistoryFiles.h"
#include "HistoryFolders.h"
#include "PdfSign.h"
#include "Signatories.h"

#include <chrono>

namespace records {
namespace {

namespace fs = std::filesystem;

// More than a copy: approvedInFolder takes this file's presence as the sign of an approval, so
// nothing should create it for an undecided event.
const char *const DraftName = "certificate-draft.pdf";
// 256 << 20 is 268435456; it is passed when reading record.json as well as certificates.
constexpr size_t CertificateLimit = 256u << 20;

// This user's history folder of the event, when this station imported it from there.
std::optional<autocal::HistoryEntry> folderOf(Store &store, const EventRef &event)
{
    if (event.card.station != thisStation())
        return std::nullopt;
    for (const auto &[folder, noted] : store.notedFolders())
        if (noted.event.card == event.card && noted.event.number == event.number) {
            // A noted folder may be gone by now. The search then goes on and may end with nullopt,
            // which approve takes as no folder to compare or file into.
            const fs::path path = autocal::historyRoot() / folder;
            if (autocal::entryStatus(path))
                return autocal::entryFromFolder(path);
        }
    return std::nullopt;
}

Signatory requireSignatory(Store &store, const std::string &login)
{
    auto signatory = findSignatory(store, login);
    if (!signatory)
        throw StoreError("the login " + login + " is not a signatory of the lab (calib-cli signatory list shows them)");
    return std::move(*signatory);
}

// Only an approval is final; a rejected draft can be decided again.
void requireUndecided(const Draft &draft)
{
    if (draft.review && draft.review->decision == Decision::Approved)
        throw StoreError("certificate " + draft.number + " was approved by " + draft.review->name + " on " +
                         draft.review->timeUtc.substr(0, 10) + " already");
}

// The folder's record must be the one the store keeps: a record changed in the folder is not
// what the signatory approves.
void requireStoreRecord(const Draft &draft)
{
    // With no folder at hand there is no second copy to compare, and the store's record is
    // approved as it is.
    if (!draft.folder)
        return;
    const fs::path file = draft.folder->folder / "record.json";
    // Compared byte for byte, so even changed spacing stops the approval. A missing file counts as
    // different.
    if (!autocal::entryStatus(file) || autocal::readHistoryFile(file, CertificateLimit) != draft.recordJson)
        throw StoreError(file.string() + " differs from the records store's record of certificate " + draft.number +
                         "; not approved");
}

void requireNotOwnRun(Store &store, const Draft &draft, const std::string &login)
{
    const autocal::RecordInfo &info = draft.record.info;
    // The login decides when the record has one; only a record without it falls back to comparing
    // the operator's name with the login.
    const bool own = info.operatorLogin.empty() ? info.operatorName == login : info.operatorLogin == login;
    if (own && !selfApprovalAllowed(store))
        throw StoreError(login + " ran this calibration, and the lab does not allow approving one's own runs "
                                 "(calib-cli lab --self-approval yes allows it)");
}

} // namespace

Draft findDraft(Store &store, const std::string &number)
{
    Draft draft;
    draft.event = findCertificate(store, number);
    const auto event = store.event(draft.event);
    if (!event || !event->recordJson)
        throw StoreError("the records store has no record of " + eventName(draft.event.card, draft.event.number) +
                         " to approve");
    draft.recordJson = *event->recordJson;
    try {
        draft.record = autocal::parseRecordJson(draft.recordJson);
        // The hash is taken over the text as stored, not over the parsed record, and goes into the
        // decision as recordHash.
        draft.record.textHash = autocal::recordTextHash(draft.recordJson);
    } catch (const std::runtime_error &error) {
        throw StoreError("the record of certificate " + number + " cannot be read: " + error.what());
    }
    // The number asked for is used only when the record carries none.
    draft.number = draft.record.info.certificateNumber.empty() ? number : draft.record.info.certificateNumber;
    draft.folder = folderOf(store, draft.event);
    draft.review = reviewOf(store, draft.event);
    return draft;
}

// All checks come before signing, and the store gets the decision before the folder is touched. If
// filing fails, the approval therefore stands in the store while the exception reaches the caller.
Approval approve(Store &store, const Draft &draft, const std::string &login, const SigningKey &key)
{
    const Signatory signatory = requireSignatory(store, login);
    requireUndecided(draft);
    requireStoreRecord(draft);
    requireNotOwnRun(store, draft, login);
    const pdfsign::Credentials credentials{key.privateKeyPem, key.passphrase, signatory.certificate};
    try {
        // The key comes from the caller and the certificate from the signatory's registration, so
        // they must be matched before anything is signed.
        if (!pdfsign::keyBelongsToCertificate(credentials))
            throw StoreError("the key does not belong to the certificate registered for " + login + "; not approved");
    } catch (const pdfsign::Error &error) {
        throw StoreError(std::string(error.what()) + "; not approved");
    }
    // Name and date are painted in before signing, because the signature covers the finished bytes
    // and any later change would break it.
    const std::string painted = autocal::certificatePdf(draft.record, autocal::CertificateApproval{signatory.name, todayUtc()});
    Approval approval;
    approval.event = draft.event;
    approval.certificateNumber = draft.number;
    approval.decision = Decision::Approved;
    approval.login = login;
    approval.name = signatory.name;
    approval.fingerprint = signatory.fingerprint;
    approval.recordHash = draft.record.textHash;
    approval.certificate = pdfsign::sign(
        painted, credentials, {signatory.name, "Approved certificate " + draft.number, std::chrono::system_clock::now(), {}});
    appendDecision(store, approval);
    // The lambda paints the certificate without an approval; it is called only if the folder holds
    // neither a draft nor a certificate.
    if (draft.folder)
        fileApprovedCertificate(draft.folder->folder, *approval.certificate,
                                [&] { return autocal::certificatePdf(draft.record); });
    return reviewOf(store, draft.event).value_or(approval);
}

// Nothing is signed or filed, so there is no key, the folder's record is not compared, and the
// operator of the run may reject it too.
Approval reject(Store &store, const Draft &draft, const std::string &login, const std::string &reason)
{
    const Signatory signatory = requireSignatory(store, login);
    requireUndecided(draft);
    Approval rejection;
    rejection.event = draft.event;
    rejection.certificateNumber = draft.number;
    rejection.decision = Decision::Rejected;
    rejection.login = login;
    rejection.name = signatory.name;
    rejection.reason = reason;
    rejection.recordHash = draft.record.textHash;
    appendDecision(store, rejection);
    return reviewOf(store, draft.event).value_or(rejection);
}

// An existing draft is left alone, so filing again replaces only certificate.pdf and never puts a
// signed certificate in the draft's place.
void fileApprovedCertificate(const fs::path &folder, const std::string &signedPdf,
                             const std::function<std::string()> &paintDraft)
{
    // The draft is kept first: whatever stops in between, no certificate is lost.
    if (!autocal::entryStatus(folder / DraftName)) {
        const fs::path current = folder / "certificate.pdf";
        autocal::writeFileDurably(folder / DraftName, autocal::entryStatus(current)
                                                          ? autocal::readHistoryFile(current, CertificateLimit)
                                                          : paintDraft());
    }
    autocal::writeFileDurably(folder / "certificate.pdf", signedPdf);
}

// Needs no store, as fileApprovedCertificate leaves the draft file behind.
bool approvedInFolder(const autocal::HistoryEntry &entry)
{
    return autocal::entryStatus(entry.folder / DraftName).has_value();
}

std::string folderReviewText(Store *store, const autocal::HistoryEntry &entry)
{
    // The loop returns on its first pass and so just picks the first noted folder, if there is
    // one. Otherwise the folder's files decide, and they can tell approved from draft but not show
    // a rejection.
    if (store)
        for (const auto &[folder, noted] : store->notedFolders(notedName(entry)))
            return reviewText(reviewOf(*store, noted.event));
    return approvedInFolder(entry) ? "approved" : "draft";
}

} // namespace records
