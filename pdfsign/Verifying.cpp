// Checking a signed document: PoDoFo finds the signature dictionary; its byte range is checked
// against the file's own bytes, and OpenSSL verifies the CMS signature over them.
#include "OpenSsl.h"
#include "Podofo.h"

#include <openssl/cms.h>

#include <cctype>
#include <ctime>

namespace pdfsign {

using namespace PoDoFo;

namespace {

struct ByteRange {
    size_t holeStart = 0; // the '<' of the contents
    size_t holeEnd = 0;   // just after its '>'
    size_t end = 0;       // the end of what the signature covers
};

// The signature dictionary whose byte range reaches furthest into the file: the last one given.
const PdfDictionary *lastSignature(const PdfMemDocument &document, ByteRange &range)
{
    const PdfDictionary *found = nullptr;
    for (const PdfObject *object : document.GetObjects()) {
        if (!object->IsDictionary())
            continue;
        const PdfDictionary &dictionary = object->GetDictionary();
        const PdfObject *bytes = dictionary.GetKey(PdfName("ByteRange"));
        if (!bytes || !bytes->IsArray() || bytes->GetArray().size() != 4 || !dictionary.HasKey(PdfName("Contents")))
            continue;
        pdf_int64 values[4];
        bool numbers = true;
        for (int i = 0; i < 4; ++i) {
            numbers = numbers && bytes->GetArray()[i].IsNumber() && bytes->GetArray()[i].GetNumber() >= 0;
            values[i] = numbers ? bytes->GetArray()[i].GetNumber() : 0;
        }
        if (!numbers || values[0] != 0)
            continue;
        const ByteRange candidate{size_t(values[1]), size_t(values[2]), size_t(values[2] + values[3])};
        if (!found || candidate.end > range.end) {
            found = &dictionary;
            range = candidate;
        }
    }
    return found;
}

// The DER of the signature from the file's contents hole, or why it cannot be had.
std::string holeContents(const std::string &pdf, const ByteRange &range, std::string &problem)
{
    if (range.holeStart >= range.holeEnd || range.holeEnd > range.end || range.end > pdf.size()) {
        problem = "the signature's byte range does not lie in the document";
        return {};
    }
    const std::string hex = pdf.substr(range.holeStart, range.holeEnd - range.holeStart);
    const bool wellFormed = hex.size() >= 2 && hex.front() == '<' && hex.back() == '>' && hex.size() % 2 == 0;
    std::string der;
    for (size_t i = 1; wellFormed && i + 1 < hex.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
            der.clear();
            break;
        }
        der += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    if (der.empty())
        problem = "the signature's contents are not where its byte range leaves room for them";
    return der;
}

std::optional<std::chrono::system_clock::time_point> signingTime(CMS_SignerInfo *signer)
{
    const int index = CMS_signed_get_attr_by_NID(signer, NID_pkcs9_signingTime, -1);
    const ASN1_TYPE *value = index < 0 ? nullptr : X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(signer, index), 0);
    std::tm parts{};
    if (!value || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME) ||
        !ASN1_TIME_to_tm(value->value.asn1_string, &parts))
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(timegm(&parts));
}

// The signer's certificate and signing time from the CMS, whether or not its signature holds.
void readSigner(CMS_ContentInfo *cms, Verification &result)
{
    STACK_OF(CMS_SignerInfo) *signers = CMS_get0_SignerInfos(cms);
    if (sk_CMS_SignerInfo_num(signers) != 1)
        return;
    CMS_SignerInfo *signer = sk_CMS_SignerInfo_value(signers, 0);
    result.signingTime = signingTime(signer);
    const openssl::Owned<STACK_OF(X509)> certificates(CMS_get1_certs(cms));
    for (int i = 0; i < sk_X509_num(certificates.get()); ++i) {
        X509 *certificate = sk_X509_value(certificates.get(), i);
        if (CMS_SignerInfo_cert_cmp(signer, certificate) == 0) {
            result.signer = {openssl::commonName(certificate), openssl::sha256Hex(certificate),
                             openssl::pemText(certificate)};
            return;
        }
    }
}

// Whether the CMS signature in der holds over content with the certificate it carries.
void verifySignature(const std::string &der, const std::string &content, Verification &result)
{
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.data());
    const openssl::Owned<CMS_ContentInfo> cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size())));
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        openssl::takeErrors();
        result.problem = "the signature is not a CMS signature";
        return;
    }
    readSigner(cms.get(), result);
    const auto data = openssl::readingBio(content);
    // Trust in the certificate is the caller's to decide; here only the signature counts.
    const unsigned flags = CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY;
    result.intact = sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) == 1 &&
        CMS_verify(cms.get(), nullptr, nullptr, data.get(), nullptr, flags) == 1;
    openssl::takeErrors();
    if (!result.intact)
        result.problem = "the signature does not match the document's bytes";
}

// The document as it was before signing: up to the end-of-file mark (and its line end) that ends
// the last revision before the signature's.
std::string beforeSigning(const std::string &pdf, size_t holeStart)
{
    const size_t mark = pdf.rfind("%%EOF", holeStart);
    if (mark == std::string::npos)
        return {};
    size_t end = mark + 5;
    if (end < pdf.size() && pdf[end] == '\r')
        ++end;
    if (end < pdf.size() && pdf[end] == '\n')
        ++end;
    return pdf.substr(0, end);
}

} // namespace

Verification verify(const std::string &pdf)
{
    PdfMemDocument document;
    podofo::load(document, pdf, false);
    Verification result;
    ByteRange range;
    const PdfDictionary *signature = lastSignature(document, range);
    if (!signature)
        return result;
    result.isSigned = true;
    result.signerName = podofo::textEntry(*signature, "Name");
    result.reason = podofo::textEntry(*signature, "Reason");
    result.unsignedPdf = beforeSigning(pdf, range.holeStart);
    const std::string der = holeContents(pdf, range, result.problem);
    if (!der.empty())
        verifySignature(der, pdf.substr(0, range.holeStart) + pdf.substr(range.holeEnd, range.end - range.holeEnd),
                        result);
    if (result.intact && range.end != pdf.size()) {
        result.intact = false;
        result.problem = "the document was changed after it was signed";
    }
    return result;
}

} // namespace pdfsign
