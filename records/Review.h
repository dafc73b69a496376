// Review of a certificate by the lab's signatories: a run's certificate is a draft until one
// approves it. An approval is checked against the store (the signatory, their registered
// certificate, the event's record, the lab's policy on one's own runs), then the certificate is
// painted without its draft marks, naming the signatory, signed with their key as a PDF
// signature and appended to the store; where this user's history holds the event, the approved
// certificate.pdf goes into its folder with the draft kept beside it as certificate-draft.pdf.
#pragma once

#include "Approvals.h"
#include "History.h"
#include "Record.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace records {

// A certificate under review: the store's event and record, and this user's folder of it.
struct Draft {
    EventRef event;
    std::string number;     // the certificate number
    std::string recordJson; // the store's text of the record
    autocal::Record record;
    std::optional<autocal::HistoryEntry> folder; // nothing when this user's history lacks it
    std::optional<Approval> review;              // the decision so far
};

// The certificate number names (or an event, "E800:12"), with its record from the store. Throws
// StoreError when the store has no such certificate or no record of it.
Draft findDraft(Store &store, const std::string &number);

// The signatory's private key, as read from its PEM file.
struct SigningKey {
    std::string privateKeyPem;
    std::string passphrase; // for an encrypted key
};

// Approves the draft as login with key: login must be a signatory whose registered certificate
// the key belongs to, not the run's operator unless the lab allows it, and the record in the
// folder must be the store's. Throws StoreError with one line saying why it was refused,
// nothing written. Returns the approval as the store keeps it.
Approval approve(Store &store, const Draft &draft, const std::string &login, const SigningKey &key);
// Records that login, a signatory, refuses the draft for reason; the certificate stays a draft.
Approval reject(Store &store, const Draft &draft, const std::string &login, const std::string &reason);

// Puts an approved certificate into an event's folder (the history's or one exported) as
// certificate.pdf, keeping the draft there beside it as certificate-draft.pdf: the folder's
// certificate.pdf, or paintDraft's when it has none. Throws std::runtime_error naming the file
// that could not be written.
void fileApprovedCertificate(const std::filesystem::path &folder, const std::string &signedPdf,
                             const std::function<std::string()> &paintDraft);

// Whether the event's folder holds an approved certificate (its draft is kept beside it).
bool approvedInFolder(const autocal::HistoryEntry &entry);
// "approved", "rejected" or "draft": the review of the certificate in this user's history folder
// entry as the store has it; without a store (null) as the folder shows it, approved or draft.
std::string folderReviewText(Store *store, const autocal::HistoryEntry &entry);

} // namespace records
