// Digital signatures on PDF documents: PKCS#7/CMS, detached (SubFilter adbe.pkcs7.detached),
// over the document's byte range, added as an incremental update so the signed document keeps
// the original's bytes; and the document information entries by which a program finds what a
// document is. Knows nothing of what the documents say. Bytes are held in std::string.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace pdfsign {

// A document, key or certificate that cannot be read or used; what() is one sentence for the
// person who gave it.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Who signs: the PEM texts of a private key and of its certificate.
struct Credentials {
    std::string privateKeyPem;  // PKCS#8 or traditional; encrypted or not
    std::string passphrase;     // unlocks an encrypted key; unused for a plain one
    std::string certificatePem; // X.509; the signature carries it
};

// A box on a page where a visible signature shows who signed, when and why.
struct SignatureBox {
    int page = 0;      // 0 is the first page
    double x = 0;      // left edge [pt from the page's left]
    double y = 0;      // bottom edge [pt from the page's bottom]
    double width = 0;  // [pt]
    double height = 0; // [pt]
};

// What a signature says besides the certificate.
struct SignatureDetails {
    std::string signerName;                     // the signature's name (UTF-8)
    std::string reason;                         // why it was signed (UTF-8)
    std::chrono::system_clock::time_point time; // the signing time it states
    std::optional<SignatureBox> visibleBox;     // none: an invisible signature
};

// A certificate as a user recognises it.
struct CertificateInfo {
    std::string commonName; // the subject's CN (UTF-8); empty when it has none
    std::string sha256;     // of the DER encoding, lowercase hex without separators
    std::string pem;        // the certificate itself
};

// What a signed document's last signature says, and whether the document is as signed.
struct Verification {
    bool isSigned = false;  // the document has a signature with a byte range and contents
    bool intact = false;    // the byte range covers the whole file but the contents hole, and
                            // the CMS signature over those bytes verifies with its certificate
    std::string problem;    // why it is not intact (one sentence); empty when intact or unsigned
    CertificateInfo signer; // the certificate the signature names as its signer
    std::string signerName; // the signature dictionary's /Name
    std::string reason;     // its /Reason
    std::optional<std::chrono::system_clock::time_point> signingTime; // the CMS signing time
    std::string unsignedPdf; // the document as it was before signing (the bytes before the
                             // signature's incremental update)
};

// Signs pdf with the credentials and returns the signed document: the input bytes unchanged,
// followed by an incremental update that adds a signature field (invisible, or shown in
// details.visibleBox) whose CMS signature covers every byte but its own contents. Throws Error
// for a document that cannot be read, a key that cannot be read (a wrong passphrase included),
// a certificate that cannot be read, or a key that does not belong to the certificate.
std::string sign(const std::string &pdf, const Credentials &credentials, const SignatureDetails &details);

// Checks pdf's last signature: whether the document is signed, whether it is intact, who signed
// and when. Whether the signer is to be trusted is the caller's to decide, by comparing the
// certificate with the one it expects. Throws Error only for a document that cannot be read.
Verification verify(const std::string &pdf);

// The subject's common name and the fingerprint of a PEM certificate. Throws Error when the text
// holds no certificate.
CertificateInfo certificateInfo(const std::string &certificatePem);

// Whether a PEM private key is encrypted, so that a passphrase must be asked for.
bool keyIsEncrypted(const std::string &privateKeyPem);

// Whether the credentials' private key belongs to their certificate. Throws Error when the key
// (wrong passphrase included) or the certificate cannot be read.
bool keyBelongsToCertificate(const Credentials &credentials);

// The document information entries (standard and custom keys) of pdf as UTF-8 text; entries that
// are not text are left out. Throws Error for a document that cannot be read.
std::map<std::string, std::string> documentInfo(const std::string &pdf);

// pdf with the given document information entries set (added or replaced), written whole: for a
// document not yet signed, as rewriting a signed one breaks its signature. Throws Error for a
// document that cannot be read.
std::string withDocumentInfo(const std::string &pdf, const std::map<std::string, std::string> &entries);

} // namespace pdfsign
