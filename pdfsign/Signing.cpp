// Signing a document: PoDoFo adds the signature field in an incremental update and finds the
// byte range; OpenSSL makes the detached CMS signature over it.
#include "OpenSsl.h"
#include "Podofo.h"

#include <algorithm>
#include <ctime>
#include <memory>

namespace pdfsign {

using namespace PoDoFo;

namespace {

// The DER CMS SignedData over content: detached, binary, with its signing time set to when.
std::string cmsSignature(const std::string &content, X509 *certificate, EVP_PKEY *key, time_t when)
{
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
    const openssl::Owned<CMS_ContentInfo> cms(CMS_sign(certificate, key, nullptr, nullptr, flags));
    // The signing time is stated rather than the clock's, so a signature says when it was given.
    const openssl::Owned<ASN1_TIME> time(ASN1_TIME_set(nullptr, when));
    CMS_SignerInfo *signer = cms ? sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0) : nullptr;
    const auto data = openssl::readingBio(content);
    const openssl::Owned<BIO> der(BIO_new(BIO_s_mem()));
    if (!signer || !time || !CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_signingTime, time->type, time.get(), -1) ||
        !CMS_final(cms.get(), data.get(), nullptr, flags) || !i2d_CMS_bio(der.get(), cms.get()))
        throw Error("the signature could not be made: " + openssl::takeErrors());
    return openssl::bioText(der.get());
}

// Room for the signature: its certificate, the signature value and CMS's own structure.
size_t signatureRoom(X509 *certificate, EVP_PKEY *key)
{
    return static_cast<size_t>(i2d_X509(certificate, nullptr) + EVP_PKEY_get_size(key)) + 2048;
}

std::string utcText(time_t when)
{
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

// The visible signature's face: a frame with who signed, when and why.
void paintAppearance(PdfMemDocument &document, PdfSignatureField &field, const SignatureDetails &details, time_t when)
{
    const SignatureBox &box = *details.visibleBox;
    PdfXObject face(PdfRect(0, 0, box.width, box.height), &document);
    PdfPainter painter;
    painter.SetPage(&face);
    painter.SetStrokeWidth(0.5);
    painter.Rectangle(0.25, 0.25, box.width - 0.5, box.height - 0.5);
    painter.Stroke();
    PdfFont *font = document.CreateFont("Helvetica", false, false, false,
                                        PdfEncodingFactory::GlobalWinAnsiEncodingInstance(),
                                        PdfFontCache::eFontCreationFlags_AutoSelectBase14, false);
    const double size = std::min(9.0, box.height / 4.5);
    font->SetFontSize(static_cast<float>(size));
    painter.SetFont(font);
    const std::string lines[] = {"Digitally signed by " + details.signerName, "on " + utcText(when), details.reason};
    double y = box.height - 1.4 * size;
    for (const std::string &line : lines) {
        painter.DrawText(0.3 * size, y, podofo::text(line));
        y -= 1.3 * size;
    }
    painter.FinishPage();
    field.SetAppearanceStream(&face);
}

// A new signature field on the page the box names (or the first), shown or hidden.
std::unique_ptr<PdfSignatureField> addField(PdfMemDocument &document, const SignatureDetails &details, time_t when)
{
    PdfAcroForm *form = document.GetAcroForm();
    // Signatures exist and the document is to be changed only by appending (PDF 32000, 12.7.2).
    form->GetObject()->GetDictionary().AddKey(PdfName("SigFlags"), PdfObject(static_cast<pdf_int64>(3)));
    const int pageIndex = details.visibleBox ? details.visibleBox->page : 0;
    if (pageIndex < 0 || pageIndex >= document.GetPageCount())
        throw Error("the document has no page " + std::to_string(pageIndex + 1) + " for the signature");
    PdfPage *page = document.GetPage(pageIndex);
    const SignatureBox box = details.visibleBox.value_or(SignatureBox{});
    PdfAnnotation *widget = page->CreateAnnotation(ePdfAnnotation_Widget, PdfRect(box.x, box.y, box.width, box.height));
    widget->SetFlags(details.visibleBox ? ePdfAnnotationFlags_Print
                                        : ePdfAnnotationFlags_Invisible | ePdfAnnotationFlags_Hidden);
    auto field = std::make_unique<PdfSignatureField>(widget, form, &document);
    const PdfObject *fields = form->GetObject()->GetDictionary().GetKey(PdfName("Fields"));
    const size_t count = fields && fields->IsArray() ? fields->GetArray().size() : 1;
    field->SetFieldName(PdfString(("Signature" + std::to_string(count)).c_str()));
    field->SetSignatureReason(podofo::text(details.reason));
    field->SetSignatureDate(PdfDate(when));
    field->GetSignatureObject()->GetDictionary().AddKey(PdfName("Name"), podofo::text(details.signerName));
    if (details.visibleBox)
        paintAppearance(document, *field, details, when);
    return field;
}

// Every byte the signature covers, read back through the signing device.
std::string signedBytes(PdfSignOutputDevice &device)
{
    std::string content;
    char chunk[65536];
    device.Seek(0);
    while (const size_t length = device.ReadForSignature(chunk, sizeof chunk))
        content.append(chunk, length);
    return content;
}

} // namespace

std::string sign(const std::string &pdf, const Credentials &credentials, const SignatureDetails &details)
{
    const auto certificate = openssl::readCertificate(credentials.certificatePem);
    const auto key = openssl::readPrivateKey(credentials.privateKeyPem, credentials.passphrase);
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        openssl::takeErrors();
        throw Error("the private key does not belong to the certificate");
    }
    const time_t when = std::chrono::system_clock::to_time_t(details.time);
    PdfMemDocument document;
    podofo::load(document, pdf, true);
    return podofo::guarded("the document could not be signed", [&] {
        PdfRefCountedBuffer buffer;
        PdfOutputDevice output(&buffer);
        PdfSignOutputDevice device(&output);
        const size_t room = signatureRoom(certificate.get(), key.get());
        device.SetSignatureSize(room);
        const auto field = addField(document, details, when);
        field->SetSignature(*device.GetSignatureBeacon());
        document.WriteUpdate(&device, true);
        if (!device.HasSignaturePosition())
            throw Error("the document could not be signed: no place for the signature was written");
        device.AdjustByteRange();
        const std::string signature = cmsSignature(signedBytes(device), certificate.get(), key.get(), when);
        if (signature.size() > room)
            throw Error("the document could not be signed: the signature is larger than the room kept for it");
        device.SetSignature(PdfData(signature.data(), signature.size()));
        device.Flush();
        return std::string(buffer.GetBuffer(), output.GetLength());
    });
}

} // namespace pdfsign
