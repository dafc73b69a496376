// A certificate told genuine or not by `calib-cli check`, and `report` that renders only the
// store's record, as a copy, never over the issued certificate. The certificates are made as a
// run makes them (writeRecord) into a history of the test's own, with the default store in it.
#include "Assets.h"
#include "Certificate.h"
#include "HistoryCommands.h"
#include "HistoryFolders.h"
#include "PdfSign.h"
#include "PdfText.h"
#include "Record.h"
#include "RecordsCommands.h"
#include "SampleRuns.h"
#include "SigningCertificate.h"
#include "TempHistory.h"

#include <QCryptographicHash>

#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Checks how the check command tells genuine certificates from forged ones, and how the report
// command renders copies. SetUp makes one finished run in a temporary history, writes its record
// and certificate, and opens the records store so that the run is imported before a test touches
// the folder. The tests then alter the PDF, the record or the environment and run the command
// in-process, judging it by exit status and captured output. Forgeries and refusals are tables
// whose functions prepare the case on top of that shared state.
const cardmodel::CardKey Key{0x48F0, 0xE800};

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Computed here with Qt, so the hash printed in the certificate is compared with an independent
// result.
std::string sha256(const std::string &bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

class CertificateCheck : public TempHistory {
protected:
    void SetUp() override
    {
        TempHistory::SetUp();
        // Removes a store setting inherited from the caller's environment, which would otherwise
        // take the place of the default store in the test's history.
        unsetenv("KORDEL_RECORDS");
        setenv("XDG_CONFIG_HOME", (dataHome() / "config").c_str(), 1);
        CalImage block{};
        entry = autocal::beginEntry(Key, autocal::EntryKind::Auto, block);
        autocal::keepAsLeft(entry, block);
        autocal::settleEntry(entry);
        autocal::Record run = sample::passedRun();
        // The number is derived from the entry, so it can be set only once the entry exists, and
        // it has to be set before writeRecord puts it into the certificate.
        run.info.certificateNumber = autocal::certificateNumber(entry);
        info = autocal::writeRecord(entry, run.result, run.info);
        // Keeps the original bytes; later tests compare the file with them to show that the issued
        // certificate was not touched.
        issued = testsupport::fileBytes(certificate());
        // In the store as a run leaves it there, before anyone edits the folder.
        records::ImportReport imported;
        records::openStore(imported);
        // Exactly one event shows that the store took in this run and started out empty. Without
        // that record the later comparisons would fail for the wrong reason.
        ASSERT_EQ(imported.events, 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        TempHistory::TearDown();
    }

    fs::path certificate() const { return entry.folder / "certificate.pdf"; }
    std::string number() const { return info.certificateNumber; }

    // Calls the command function directly with string streams, so no process is started and both
    // output channels can be examined.
    Outcome run(int (*command)(const std::vector<std::string> &, cli::Context &), const std::vector<std::string> &args)
    {
        std::istringstream in;
        std::ostringstream out, err;
        cli::Context context{in, out, err};
        const int status = command(args, context);
        return {status, out.str(), err.str()};
    }
    Outcome check(const fs::path &pdf) { return run(cli::checkCommand, {pdf.string()}); }
    Outcome report(const std::vector<std::string> &args) { return run(cli::reportCommand, args); }

    // Writes into the data folder, not the entry's folder, so forged files do not change the
    // history entry itself.
    fs::path writePdf(const std::string &name, const std::string &bytes)
    {
        const fs::path path = dataHome() / name;
        testsupport::writeBytes(path, bytes);
        return path;
    }

    autocal::HistoryEntry entry;
    autocal::RecordInfo info;
    std::string issued;
};

TEST_F(CertificateCheck, IssuedCertificatePrintsItsRecordHashAndIsAGenuineDraft)
{
    // Hashes the bytes on disk, so a certificate whose hash came from a differently formatted text
    // would fail here.
    const std::string recordHash = sha256(testsupport::fileBytes(entry.folder / "record.json"));
    EXPECT_TRUE(contains(squeezed(pdfText(certificate())), "Record SHA-256 of its record.json: " + recordHash));
    const auto entries = pdfsign::documentInfo(issued);
    EXPECT_EQ(entries.at(autocal::CertificateNumberEntry), number());
    EXPECT_EQ(entries.at(autocal::RecordHashEntry), recordHash);

    const Outcome checked = check(certificate());
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    // Compares the whole line, so extra wording or a second line of output would also fail.
    EXPECT_EQ(checked.out,
              certificate().string() + ": genuine draft: certificate " + number() +
                  " as issued, from the store's record; not approved\n");
}

TEST_F(CertificateCheck, SignedCertificateIsValidInPdfsig)
{
    const QDir folder(QString::fromStdString(dataHome().string()));
    const auto signer = testsupport::makeSigningCertificate(folder, "signer", "Ada Signatory", "passphrase");
    ASSERT_TRUE(signer.made) << signer.output.toStdString();
    const fs::path signedPdf = writePdf(
        "signed.pdf",
        pdfsign::sign(issued, {signer.keyPem, "passphrase", signer.certificatePem},
                      {"Ada Signatory", "Approved", std::chrono::system_clock::now(), {}}));
    // The signer's certificate is made by the test, so -nocert leaves out the validation of the
    // certificate, and -no-ocsp leaves out the online revocation query. What remains is whether
    // the signature fits the document.
    const QString report =
        testsupport::runCommand("pdfsig", {"-nocert", "-no-ocsp", QString::fromStdString(signedPdf.string())}).text;
    EXPECT_TRUE(report.contains("Signature Validation: Signature is Valid.")) << report.toStdString();
    EXPECT_TRUE(report.contains("Signer Certificate Common Name: Ada Signatory")) << report.toStdString();
    EXPECT_EQ(pdfsign::documentInfo(testsupport::fileBytes(signedPdf)).at(autocal::RecordHashEntry),
              pdfsign::documentInfo(issued).at(autocal::RecordHashEntry))
        << "signing keeps what check reads";
}

// A forger's certificates, each with the genuine number, and what check says of each.
struct Forgery {
    const char *name;
    // Gets the issued bytes, the entry and a scratch folder, and returns the bytes of the forged
    // PDF. A maker that needs only some of these ignores the others.
    std::function<std::string(const std::string &issued, const autocal::HistoryEntry &entry, const fs::path &scratch)>
        make;
    // Only the start of the reason: the test looks for it directly after "not genuine: ", so text
    // that follows it in the output is not compared.
    const char *says;
};

class ForgedCertificate : public CertificateCheck, public ::testing::WithParamInterface<Forgery> { };

TEST_P(ForgedCertificate, IsNotGenuine)
{
    const fs::path forged = writePdf("forged.pdf", GetParam().make(issued, entry, dataHome()));
    const Outcome checked = check(forged);
    // Status 1 is the answer for a certificate that is not genuine, unlike the 0 of the genuine
    // draft.
    EXPECT_EQ(checked.status, 1) << checked.out << checked.err;
    EXPECT_TRUE(contains(checked.out, forged.string() + ": not genuine: " + GetParam().says))
        << checked.out << checked.err;
}

// The record with another operator, rendered by the program's own certificate writer: its
// pages and its record hash are those of the edited record.
std::string renderedFromEditedRecord(const std::string &, const autocal::HistoryEntry &entry, const fs::path &scratch)
{
    std::string text = testsupport::fileBytes(entry.folder / "record.json");
    const size_t at = text.find("Ada Meyer");
    // Replaces the 9 characters of the operator's name. If the name were missing, find would
    // return npos and replace would throw, so the forgery cannot silently equal the original.
    text.replace(at, 9, "Eve Forger");
    const fs::path pdf = scratch / "edited.pdf";
    // Passes the hash of the edited text, so pages and hash agree with each other. Only the
    // comparison with the store's record can expose this one.
    autocal::writeCertificate(
        pdf,
        {autocal::parseRecordJson(text).result, autocal::parseRecordJson(text).info, autocal::recordTextHash(text)});
    return testsupport::fileBytes(pdf);
}

std::string byteAltered(const std::string &issued, const autocal::HistoryEntry &, const fs::path &)
{
    std::string pdf = issued;
    // Flips one bit 33 bytes into the data of the first stream, as the marker itself takes 7 of
    // the 40. The length stays the same, so the offsets in the PDF still hold and only the content
    // differs.
    pdf[pdf.find("stream\n") + 40] ^= 1;
    return pdf;
}

// Signed with a certificate nobody registered, then changed in one byte.
std::string signedThenAltered(const std::string &issued, const autocal::HistoryEntry &, const fs::path &scratch)
{
    const auto signer = testsupport::makeSigningCertificate(QDir(QString::fromStdString(scratch.string())), "x",
                                                            "Eve Forger");
    std::string pdf = pdfsign::sign(issued, {signer.keyPem, {}, signer.certificatePem},
                                    {"Eve Forger", "Approved", std::chrono::system_clock::now(), {}});
    // The change comes after signing, so the signature no longer matches. This signer is
    // unregistered too, yet the expected answer is the broken signature, which fixes which finding
    // is reported.
    pdf[pdf.find("stream\n") + 40] ^= 1;
    return pdf;
}

std::string signedByUnregistered(const std::string &issued, const autocal::HistoryEntry &, const fs::path &scratch)
{
    const auto signer = testsupport::makeSigningCertificate(QDir(QString::fromStdString(scratch.string())), "x",
                                                            "Eve Forger");
    // The signature itself is intact here, which leaves the unknown signer as the reason for
    // refusal.
    return pdfsign::sign(issued, {signer.keyPem, {}, signer.certificatePem},
                         {"Eve Forger", "Approved", std::chrono::system_clock::now(), {}});
}

std::string unknownNumber(const std::string &issued, const autocal::HistoryEntry &, const fs::path &)
{
    // Changes the number only and leaves the record hash as issued, so the lookup by number is
    // what has to fail.
    return pdfsign::withDocumentInfo(issued, {{autocal::CertificateNumberEntry, "48F0-E800-000099-20261216T070102Z"}});
}

std::string withoutEntries(const std::string &issued, const autocal::HistoryEntry &, const fs::path &)
{
    return pdfsign::withDocumentInfo(issued, {{autocal::CertificateNumberEntry, ""}, {autocal::RecordHashEntry, ""}});
}

std::string notAPdf(const std::string &, const autocal::HistoryEntry &, const fs::path &)
{
    return "Certificate\n";
}

INSTANTIATE_TEST_SUITE_P(
    Forgeries, ForgedCertificate,
    ::testing::Values(
        Forgery{"RenderedFromEditedRecord", renderedFromEditedRecord, "record differs from the store's"},
        Forgery{"ByteAlteredDraft", byteAltered, "its pages differ from certificate"},
        Forgery{"ByteAlteredSigned", signedThenAltered,
                "signature broken: the signature does not match the document's bytes"},
        Forgery{"SignedByUnregistered", signedByUnregistered,
                "signed by someone not registered as a signatory: Eve Forger (certificate SHA-256 "},
        Forgery{"UnknownNumber", unknownNumber,
                "unknown number: the records store holds no record of certificate 48F0-E800-000099-20261216T070102Z"},
        Forgery{"WithoutNumberAndHash", withoutEntries, "it names no certificate number and record hash"},
        Forgery{"NotAPdf", notAPdf, "it is not a readable PDF document"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CertificateCheck, ReportRendersACopyBesideTheIssuedCertificate)
{
    const Outcome reported = report({entry.folder.string()});
    ASSERT_EQ(reported.status, 0) << reported.err;
    // The copy's name carries the UTC day, the same day that the mark on its pages shows.
    const fs::path copy = entry.folder / ("certificate-copy-" + records::todayUtc() + ".pdf");
    EXPECT_TRUE(contains(reported.out, "Wrote " + copy.string())) << reported.out;
    // Compares bytes, so even rendering an equivalent PDF again over the original would fail.
    EXPECT_EQ(testsupport::fileBytes(certificate()), issued) << "the issued one is kept";
    const std::string mark = "Copy of certificate " + number() + " rendered on " + records::todayUtc();
    const int pages = pdfPages(copy);
    // Guards the loop below, which would pass without checking anything if no pages were counted.
    ASSERT_GT(pages, 0);
    // Page numbers start at 1. The mark has to be on each page, so that a single page taken out of
    // the copy still shows what it is.
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(contains(squeezed(pdfPageText(copy, page)), mark)) << "page " << page;
    EXPECT_FALSE(contains(squeezed(pdfText(certificate())), "Copy of certificate"));

    // A copy counts as genuine, but the answer calls it a copy, so it cannot pass for the issued
    // certificate.
    const Outcome checked = check(copy);
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_TRUE(contains(checked.out,
                         "genuine draft: a copy of certificate " + number() + " rendered on " + records::todayUtc()))
        << checked.out;

    // A second report on the same day gets the suffix -2 and does not overwrite the first copy.
    const Outcome again = report({entry.folder.string()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(contains(again.out, "certificate-copy-" + records::todayUtc() + "-2.pdf")) << again.out;
}

// What report refuses, leaving the issued certificate as it was.
struct Refusal {
    const char *name;
    // Besides returning the arguments, a row may edit the entry's record or set the environment,
    // so it runs after SetUp has filled the store.
    std::function<std::vector<std::string>(const autocal::HistoryEntry &)> prepare; // the arguments
    const char *says;
};

class RefusedReport : public CertificateCheck, public ::testing::WithParamInterface<Refusal> { };

TEST_P(RefusedReport, WritesNothing)
{
    const std::vector<std::string> args = GetParam().prepare(entry);
    // Counted after prepare, so that only files added or removed by the report itself make a
    // difference.
    const auto before = std::distance(fs::directory_iterator(entry.folder), fs::directory_iterator());
    const Outcome reported = report(args);
    // Undoes what the unreachable-store row sets, before the checks, so that it does not reach
    // TearDown or later tests.
    unsetenv("KORDEL_RECORDS");
    EXPECT_EQ(reported.status, 1) << reported.out;
    EXPECT_TRUE(contains(reported.err, GetParam().says)) << reported.err;
    EXPECT_EQ(testsupport::fileBytes(certificate()), issued);
    // An unchanged number of entries shows that no copy, complete or partial, was left in the
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.folder), fs::directory_iterator()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedReport,
    ::testing::Values(Refusal{"EditedRecord",
                              [](const autocal::HistoryEntry &entry) {
                                  const fs::path file = entry.folder / "record.json";
                                  std::string text = testsupport::fileBytes(file);
                                  // The edit comes after the import, so the store still holds the
                                  // original name and the two records differ.
                                  text.replace(text.find("Ada Meyer"), 9, "Eve Forger");
                                  testsupport::writeBytes(file, text);
                                  return std::vector<std::string>{entry.folder.string()};
                              },
                              "record.json differs from the records store's record of certificate"},
                      Refusal{"OverTheIssuedCertificate",
                              [](const autocal::HistoryEntry &entry) {
                                  // Names the issued certificate itself as the output file; an
                                  // explicit -o must not get round its protection.
                                  return std::vector<std::string>{entry.folder.string(), "-o",
                                                                  (entry.folder / "certificate.pdf").string()};
                              },
                              "certificate.pdf is an issued certificate and is never replaced"},
                      Refusal{"StoreNotReached",
                              [](const autocal::HistoryEntry &entry) {
                                  // Points the store at a local database server that is not
                                  // expected to answer. The record on disk is unchanged here, so
                                  // the refusal comes from the missing comparison alone.
                                  setenv("KORDEL_RECORDS", "postgresql://kordel@127.0.0.1:1/records", 1);
                                  return std::vector<std::string>{entry.folder.string()};
                              },
                              "the record cannot be compared with the store's, so nothing is rendered"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
