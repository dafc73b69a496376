/*
 * Judges a certificate PDF by a series of tests, where the first that fails decides the sentence
 * returned. The number and hash in the document information lead to a record in the store, and the
 * hash must match that record's text. A signed PDF then goes to checkSigned, which compares its
 * signer with the approval stored for the record's event; an unsigned one can be a draft at best.
 * Verdicts come back as a CheckResult, including the one for a PDF that cannot be parsed.
 */
#include "CertificateCheck.h"

#include "Approvals.h"
#include "Certificate.h"
#include "CertificateRecords.h"
#include "PdfSign.h"
#include "Record.h"

#include <algorithm>
#include <map>
#include <optional>

namespace cli {
namespace {

// An approval as the store records it: who approved, when, and the certificate they signed with.
struct StoredApproval {
    std::string signatoryName;
    std::string dateUtc;      // "2026-12-18"
    std::string signerSha256; // of the signatory's registered certificate
};

// The approval the store records for the event; nothing for a draft.
std::optional<StoredApproval> approvalOf(records::Store &store, const records::EventRef &event)
{
    // A review can also be a rejection, which counts here the same as no review at all.
    const std::optional<records::Approval> review = records::reviewOf(store, event);
    if (!review || review->decision != records::Decision::Approved)
        return std::nullopt;
    // The first ten characters of the time are its date: a time starting "2026-12-18T09:30" gives
    // "2026-12-18".
    return StoredApproval{review->name, review->timeUtc.substr(0, 10), review->fingerprint};
}

CheckResult notGenuine(const std::string &why)
{
    return {false, "not genuine: " + why};
}

// A missing entry and an empty one both come back as an empty string, so callers need a single
// test for either.
std::string entry(const std::map<std::string, std::string> &info, const char *key)
{
    const auto found = info.find(key);
    return found == info.end() ? std::string() : found->second;
}

// The store's record of number whose text has the hash the PDF states; nothing when none has.
std::optional<records::StoredRecord> matchingRecord(const std::vector<records::StoredRecord> &stored,
                                                    const std::string &hash)
{
    // One certificate number can have several records, so the hash picks among them. It is
    // computed from the stored text at each check, and the first match is taken.
    const auto found = std::find_if(stored.begin(), stored.end(), [&](const records::StoredRecord &record) {
        return autocal::recordTextHash(record.recordJson) == hash;
    });
    return found == stored.end() ? std::nullopt : std::optional(*found);
}

// Expects a signature already found intact; what remains is whose it is. The certificate's
// fingerprint is compared and not its name, because a name in a certificate does not identify its
// holder. A record without an approval gets the same refusal as one approved with another
// certificate.
CheckResult checkSigned(records::Store &store, const pdfsign::Verification &signature,
                        const records::StoredRecord &record)
{
    const std::optional<StoredApproval> approval = approvalOf(store, record.event);
    if (!approval || approval->signerSha256 != signature.signer.sha256)
        return notGenuine("signed by someone not registered as a signatory: " +
                          (signature.signer.commonName.empty() ? std::string("a certificate without a name")
                                                               : signature.signer.commonName) +
                          " (certificate SHA-256 " + signature.signer.sha256 + ")");
    return {true, "genuine and approved by " + approval->signatoryName + " on " + approval->dateUtc};
}

} // namespace

CheckResult checkCertificate(const std::string &pdf, records::Store &store)
{
    std::map<std::string, std::string> info;
    pdfsign::Verification signature;
    // Both calls parse the document, so a pdfsign::Error from either means it is unreadable.
    // Errors of the store arise outside this block and reach the caller as exceptions, not as a
    // verdict.
    try {
        info = pdfsign::documentInfo(pdf);
        signature = pdfsign::verify(pdf);
    } catch (const pdfsign::Error &error) {
        return notGenuine(std::string("it is not a readable PDF document (") + error.what() + ")");
    }
    const std::string number = entry(info, autocal::CertificateNumberEntry);
    const std::string hash = entry(info, autocal::RecordHashEntry);
    if (number.empty() || hash.empty())
        return notGenuine(
            "it names no certificate number and record hash, as every certificate of these programs does");
    // A broken signature settles the matter before the store is asked, and checkSigned relies on
    // this test.
    if (signature.isSigned && !signature.intact)
        return notGenuine("signature broken: " + signature.problem);
    const std::vector<records::StoredRecord> stored = records::recordsOfCertificate(store, number);
    if (stored.empty())
        return notGenuine("unknown number: the records store holds no record of certificate " + number);
    const std::optional<records::StoredRecord> record = matchingRecord(stored, hash);
    // stored is not empty here, so front() is valid; with several records the message quotes the
    // hash of the first one.
    if (!record)
        return notGenuine("record differs from the store's: certificate " + number +
                          " was rendered from a record.json with SHA-256 " + hash + ", the store's record has " +
                          autocal::recordTextHash(stored.front().recordJson));
    if (signature.isSigned)
        return checkSigned(store, signature, *record);
    if (const std::string copy = entry(info, autocal::CopyRenderedEntry); !copy.empty())
        return {true,
                "genuine draft: a copy of certificate " + number + " rendered on " + copy +
                    " from the store's record; not approved"};
    // Unsigned, its pages are only vouched for by being the very certificate the store keeps.
    if (record->certificatePdf && *record->certificatePdf != pdf)
        return notGenuine("its pages differ from certificate " + number + " as the records store keeps it");
    return {true, "genuine draft: certificate " + number + " as issued, from the store's record; not approved"};
}

} // namespace cli
