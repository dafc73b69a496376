// Signing a PDF as Qt writes it: poppler's pdfsig, not our own code, says whether the signature
// holds and whom it names; verify() must agree with it on intact and altered documents.
#include "PdfSign.h"
#include "SigningCertificate.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A whole second, because a PDF date has no fractions: the time read back can then equal this one
// exactly.
const auto signingTime = std::chrono::system_clock::from_time_t(1766052000); // 2025-12-18 10:00 UTC

// A two-page document as the certificates are written.
std::string qtPdf()
{
    // Declared before the writer and the painter, which write into it until they are finished.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle("Test document");
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), "First page");
    writer.newPage();
    painter.drawText(QPointF(100, 100), "Second page");
    // Ending the painter makes the writer complete the file. Bytes taken before this would lack
    // the cross-reference table and the trailer.
    painter.end();
    return buffer.data().toStdString();
}

class PdfSignTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on the signer's
    // key and certificate.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        signer = makeSigningCertificate(QDir(folder.path()), "signer", "Ada Tester");
        ASSERT_TRUE(signer.made) << signer.output.toStdString();
    }

    // The order is key, passphrase, certificate; the passphrase is empty because this key is not
    // encrypted.
    pdfsign::Credentials credentials() const { return {signer.keyPem, {}, signer.certificatePem}; }

    // pdfsig's report of a document, without asking any network about the certificate.
    CommandOutput pdfsig(const std::string &pdf) const
    {
        // Each call overwrites the same file, so a report describes only the document just passed
        // in.
        const QString path = folder.filePath("checked.pdf");
        writeBytes(path, pdf);
        return runCommand("pdfsig", {"-nocert", "-no-ocsp", path});
    }

    QTemporaryDir folder;
    SigningCertificate signer;
    // Gtest builds a new fixture for each test, so this is written anew each time. It is const
    // because the tests compare signed results with it byte for byte.
    const std::string original = qtPdf();
};

// The name becomes the end of the test's name, so it must be unique and hold only letters, digits
// and underscores. Without a box the signature is invisible.
struct Placement {
    const char *name;
    std::optional<pdfsign::SignatureBox> box;
};

// PdfSignTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SignedDocument : public PdfSignTest, public ::testing::WithParamInterface<Placement> { };

TEST_P(SignedDocument, PdfsigFindsItValidAndVerifyAgrees)
{
    const std::string signedPdf = pdfsign::sign(original, credentials(),
                                                {"Ada Tester", "Approved", signingTime, GetParam().box});
    ASSERT_EQ(signedPdf.compare(0, original.size(), original), 0) << "an incremental update keeps the original";

    const CommandOutput report = pdfsig(signedPdf);
    EXPECT_TRUE(report.text.contains("Signature Validation: Signature is Valid.")) << report.text.toStdString();
    EXPECT_TRUE(report.text.contains("Signer Certificate Common Name: Ada Tester")) << report.text.toStdString();
    EXPECT_TRUE(report.text.contains("adbe.pkcs7.detached")) << report.text.toStdString();
    // pdfsig says this only if the signed ranges reach the end of the file. A signature can be
    // valid without it, as when bytes were appended later.
    EXPECT_TRUE(report.text.contains("Total document signed")) << report.text.toStdString();

    const pdfsign::Verification verification = pdfsign::verify(signedPdf);
    EXPECT_TRUE(verification.isSigned);
    EXPECT_TRUE(verification.intact) << verification.problem;
    EXPECT_EQ(verification.signer.commonName, "Ada Tester");
    // The fingerprint ties the signature to this very certificate; another one could bear the same
    // common name.
    EXPECT_EQ(verification.signer.sha256, pdfsign::certificateInfo(signer.certificatePem).sha256);
    // The name, reason and time are those handed to sign(), whereas verification.signer describes
    // the certificate. Both names are Ada Tester here, but they are separate fields.
    EXPECT_EQ(verification.signerName, "Ada Tester");
    EXPECT_EQ(verification.reason, "Approved");
    EXPECT_EQ(verification.signingTime, signingTime);
    // Taking the signature's update off again must give back the exact bytes that were signed.
    EXPECT_EQ(verification.unsignedPdf, original);
}

// The box's first number is the page counted from 0, so 1 puts the signature on the second page of
// the two.
INSTANTIATE_TEST_SUITE_P(Placements, SignedDocument,
                         ::testing::Values(Placement{"Invisible", std::nullopt},
                                           Placement{"VisibleOnSecondPage",
                                                     pdfsign::SignatureBox{1, 300, 60, 220, 48}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Where a signed document is changed: in the bytes it had before signing, in the signature's own
// update, and by an update appended after it.
struct Alteration {
    const char *name;
    // Edits the signed document in place. originalSize is where the signature's update begins, for
    // changes that must fall behind the original bytes.
    std::function<void(std::string &pdf, size_t originalSize)> change;
    const char *problem;
};

class AlteredDocument : public PdfSignTest, public ::testing::WithParamInterface<Alteration> { };

TEST_P(AlteredDocument, IsNotIntact)
{
    std::string pdf = pdfsign::sign(original, credentials(), {"Ada Tester", "Approved", signingTime, {}});
    GetParam().change(pdf, original.size());

    const pdfsign::Verification verification = pdfsign::verify(pdf);
    // An altered document still counts as signed: isSigned tells that a signature is there, intact
    // whether it holds for these bytes.
    EXPECT_TRUE(verification.isSigned);
    EXPECT_FALSE(verification.intact);
    EXPECT_EQ(verification.problem, GetParam().problem);
    EXPECT_EQ(verification.signer.commonName, "Ada Tester") << "who signed is still told";
    const QString report = pdfsig(pdf).text;
    // Neither phrase alone would do for all cases. Appended bytes leave the signature valid for
    // the part it covers but no longer the total document; a changed byte within that part makes
    // the signature itself invalid.
    EXPECT_FALSE(report.contains("Signature is Valid.") && report.contains("Total document signed"))
        << report.toStdString();
}

// Changes a byte of the first page's contents, which lie before the signature.
void alterPageContents(std::string &pdf, size_t)
{
    // The first match opens a stream. The keyword and its newline take 7 bytes, so at + 20 is the
    // 14th byte of the data. Flipping one bit keeps the length, and with it the offsets in the
    // file.
    const size_t at = pdf.find("stream\n");
    // ASSERT_NE returns from this helper only, not from the test that called it, and it needs a
    // function returning void.
    ASSERT_NE(at, std::string::npos);
    pdf[at + 20] ^= 1;
}

// Changes the signing date the signature dictionary states.
void alterSignatureDate(std::string &pdf, size_t originalSize)
{
    // The search starts behind the original, so that a date in the document's own information is
    // not taken for the signature's.
    const size_t at = pdf.find("(D:2025", originalSize);
    ASSERT_NE(at, std::string::npos);
    // Index 6 of "(D:2025" is the 5, so the year becomes 2026 while the length stays the same.
    pdf[at + 6] = '6';
}

void appendBytes(std::string &pdf, size_t)
{
    // A line starting with % is a comment in PDF and alters nothing a reader shows. It lies behind
    // the signed bytes, which still match, hence the different problem expected for this case.
    pdf += "% added later\n";
}

INSTANTIATE_TEST_SUITE_P(Alterations, AlteredDocument,
                         ::testing::Values(Alteration{"ByteBeforeSigning", alterPageContents,
                                                      "the signature does not match the document's bytes"},
                                           Alteration{"ByteOfSignatureUpdate", alterSignatureDate,
                                                      "the signature does not match the document's bytes"},
                                           Alteration{"BytesAppendedAfterSigning", appendBytes,
                                                      "the document was changed after it was signed"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PdfSignTest, UnsignedDocumentIsSaidUnsigned)
{
    const pdfsign::Verification verification = pdfsign::verify(original);
    // With no signature, intact is false as well and problem is empty, so isSigned has to be
    // looked at first to tell this from a damaged document.
    EXPECT_FALSE(verification.isSigned);
    EXPECT_FALSE(verification.intact);
    EXPECT_TRUE(verification.problem.empty());
}

TEST_F(PdfSignTest, EncryptedKeySignsOnlyWithItsPassphrase)
{
    // The base name "locked" differs from the fixture's "signer", as both sets of files go into
    // one folder.
    const SigningCertificate locked = makeSigningCertificate(QDir(folder.path()), "locked", "Bo Locked", "s3cret pass");
    ASSERT_TRUE(locked.made) << locked.output.toStdString();
    EXPECT_TRUE(pdfsign::keyIsEncrypted(locked.keyPem));
    EXPECT_FALSE(pdfsign::keyIsEncrypted(signer.keyPem));

    const std::string signedPdf = pdfsign::sign(original, {locked.keyPem, "s3cret pass", locked.certificatePem},
                                                {"Bo Locked", "Approved", signingTime, {}});
    EXPECT_TRUE(pdfsig(signedPdf).text.contains("Signer Certificate Common Name: Bo Locked"));
    EXPECT_TRUE(pdfsign::verify(signedPdf).intact);

    // An empty passphrase counts as none given and is worded differently from a wrong one.
    const struct {
        const char *passphrase;
        const char *message;
    } refusals[] = {{"", "the private key is encrypted and no passphrase was given"},
                    {"wrong", "the passphrase does not unlock the private key"}};
    for (const auto &refusal : refusals) {
        try {
            pdfsign::sign(original, {locked.keyPem, refusal.passphrase, locked.certificatePem},
                          {"Bo Locked", "Approved", signingTime, {}});
            ADD_FAILURE() << "signed with passphrase '" << refusal.passphrase << "'";
        } catch (const pdfsign::Error &error) {
            EXPECT_STREQ(error.what(), refusal.message);
        }
    }
}

TEST_F(PdfSignTest, KeyOfAnotherCertificateIsRefused)
{
    const SigningCertificate other = makeSigningCertificate(QDir(folder.path()), "other", "Cy Other");
    ASSERT_TRUE(other.made) << other.output.toStdString();
    // Both halves are readable by themselves; only their pairing is wrong. This sets the refusal
    // apart from those for unreadable PEM.
    const pdfsign::Credentials mixed{other.keyPem, {}, signer.certificatePem};

    EXPECT_TRUE(pdfsign::keyBelongsToCertificate(credentials()));
    EXPECT_FALSE(pdfsign::keyBelongsToCertificate(mixed));
    try {
        pdfsign::sign(original, mixed, {"Ada Tester", "Approved", signingTime, {}});
        ADD_FAILURE() << "signed with a key of another certificate";
    } catch (const pdfsign::Error &error) {
        EXPECT_STREQ(error.what(), "the private key does not belong to the certificate");
    }
}

TEST_F(PdfSignTest, UnreadableInputsAreRefusedWithTheirReason)
{
    // The lambdas hold references to the fixture and are called within this test, while it still
    // exists.
    const struct {
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {[&] { pdfsign::verify("not a PDF at all"); }, "not a PDF document PoDoFo can read"},
        {[&] { pdfsign::certificateInfo(signer.keyPem); }, "the certificate is not a PEM X.509 certificate"},
        {[&] {
             // Valid PEM of the wrong kind: a certificate stands where the key belongs.
             pdfsign::keyBelongsToCertificate({signer.certificatePem, {}, signer.certificatePem});
         },
         "the private key is not a PEM private key"},
        {[&] {
             // Page index 2 would be the third page of a two-page document; the message counts
             // from 1 and says page 3.
             pdfsign::sign(original, credentials(),
                           {"Ada Tester", "Approved", signingTime, pdfsign::SignatureBox{2, 0, 0, 10, 10}});
         },
         "the document has no page 3 for the signature"},
    };
    for (const auto &refusal : cases) {
        try {
            refusal.call();
            ADD_FAILURE() << "accepted: expected " << refusal.message;
        } catch (const pdfsign::Error &error) {
            // Only the start is compared, which leaves room for further detail after the reason.
            EXPECT_TRUE(std::string(error.what()).starts_with(refusal.message)) << error.what();
        }
    }
}

TEST_F(PdfSignTest, CertificateInfoNamesItsSubjectAndFingerprint)
{
    const pdfsign::CertificateInfo info = pdfsign::certificateInfo(signer.certificatePem);
    EXPECT_EQ(info.commonName, "Ada Tester");
    const CommandOutput fingerprint = runCommand(
        "openssl", {"x509", "-in", signer.certificatePath, "-noout", "-fingerprint", "-sha256"});
    // openssl prints a label, an equals sign and pairs of hex digits parted by colons. The part
    // after the sign is brought to the form of sha256, so "AB:CD" becomes "abcd".
    EXPECT_EQ(QString::fromStdString(info.sha256), fingerprint.text.section('=', 1).trimmed().remove(':').toLower());
}

TEST_F(PdfSignTest, DocumentInfoEntriesAreFoundByPdfinfo)
{
    // qtPdf() has already set a title, so Title replaces an entry while CertificateNumber adds
    // one. The ë checks that text beyond ASCII survives both ways.
    const std::string pdf = pdfsign::withDocumentInfo(original, {{"CertificateNumber", "CAL-0042"}, {"Title", "Zoë"}});
    const auto info = pdfsign::documentInfo(pdf);
    EXPECT_EQ(info.at("CertificateNumber"), "CAL-0042");
    EXPECT_EQ(info.at("Title"), "Zoë");

    const QString path = folder.filePath("info.pdf");
    writeBytes(path, pdf);
    // Without -custom, pdfinfo leaves out entries with non-standard names such as
    // CertificateNumber.
    const QString shown = runCommand("pdfinfo", {"-custom", path}).text;
    EXPECT_TRUE(shown.contains(QRegularExpression("CertificateNumber: *CAL-0042"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QRegularExpression("Title: +Zoë"))) << shown.toStdString();
}

} // namespace
