// certificate.pdf: what a quality system files for a run, laid out as calibration certificates
// are: the laboratory, the certificate number and "Page n of m" on every page; the item, its
// condition as received, the method, dates, environment, reference meter and test limit; each
// result with its expanded uncertainty; the uncertainty budget, the TUR, the error chart; the
// traceability, the decision rule and the statement of conformity; who ran it and who approved
// it; an end mark. A failed channel shows its diagnosis, a run that stopped says why. Until a
// signatory approves it, every page says it is a draft.
#pragma once

#include "Record.h"

#include <filesystem>
#include <optional>
#include <string>

namespace autocal {

// Who approved a certificate and when, as its signature block prints it.
struct CertificateApproval {
    std::string name; // the signatory's
    std::string date; // "2026-12-17"
};

// The document information entries by which a program finds what a certificate PDF is without
// reading its pages (`pdfinfo -custom` shows them): its number, the SHA-256 of the record.json
// text it was rendered from (Record::textHash) and, on a copy, the date it was rendered.
inline constexpr const char *CertificateNumberEntry = "CertificateNumber";
inline constexpr const char *RecordHashEntry = "RecordSHA256";
inline constexpr const char *CopyRenderedEntry = "CopyRenderedOn";

// A certificate rendered again from its record, after it was issued: every page says so.
struct CertificateCopy {
    std::string renderedOn; // the UTC date it was rendered, "2026-12-18"
};

// The certificate's PDF with its document information entries: the draft, each page marked
// "DRAFT - not approved", or with approval the certificate as approved; a copy when copy is
// given. Throws std::runtime_error when it cannot be painted.
std::string certificatePdf(const Record &record, const std::optional<CertificateApproval> &approval = std::nullopt,
                           const std::optional<CertificateCopy> &copy = std::nullopt);

// Writes the draft certificate to path, replacing a file there only once the new one is
// complete; a copy when copy is given. Makes an application for the offscreen platform when the
// program has none (see PrintingApplication). Throws std::runtime_error naming path.
void writeCertificate(const std::filesystem::path &path, const Record &record,
                      const std::optional<CertificateCopy> &copy = std::nullopt);

} // namespace autocal
