// Review of certificates through calib-cli, in-process against an SQLite store of the test's own:
// signatories with a key and certificate made by `openssl req -x509`, approval checked by
// poppler's pdfsig and pdftotext, and every reason an approval is refused.
#include "Assets.h"
#include "Certificate.h"
#include "Cli.h"
#include "History.h"
#include "LoginName.h"
#include "PdfText.h"
#include "Record.h"
#include "SampleRuns.h"
#include "SigningCertificate.h"
#include "SimCards.h"
#include "TempHistory.h"

#include <QDir>

#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

SIM_CARDS("48F0@E800:E400");

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

const autocal::CardKey Card{0x48F0, 0xE800};

class Review : public TempHistory {
protected:
    void SetUp() override
    {
        TempHistory::SetUp();
        setenv("KORDEL_RECORDS", (dataHome() / "records.sqlite").c_str(), 1);
        setenv("KORDEL_STATION", "bench-1", 1);
        setenv("XDG_CONFIG_HOME", (dataHome() / "config").c_str(), 1);
        lena = testsupport::makeSigningCertificate(QDir(QString::fromStdString(home().string())), "lena", "Lena Voss");
        ASSERT_TRUE(lena.made) << lena.output.toStdString();
    }
    void TearDown() override
    {
        unsetenv("KORDEL_RECORDS");
        unsetenv("KORDEL_STATION");
        TempHistory::TearDown();
    }

public:
    Outcome cli(const std::vector<std::string> &args)
    {
        std::istringstream in;
        std::ostringstream out, err;
        cli::Context context{in, out, err};
        const int status = cli::run(args, context);
        return {status, out.str(), err.str()};
    }

    // This login as the signatory Lena Voss with her certificate.
    void addLena()
    {
        const Outcome added = cli({"signatory", "add", login, "--name", "Lena Voss", "--certificate",
                                   lena.certificatePath.toStdString()});
        ASSERT_EQ(added.status, 0) << added.err;
    }

    // A recorded calibration run under operatorLogin, with its draft certificate, as a run
    // leaves it in the history; returns its folder and certificate number.
    std::pair<fs::path, std::string> recordedRun(const std::string &operatorLogin)
    {
        autocal::Record record = sample::passedRun();
        const autocal::HistoryEntry entry = autocal::beginEntry(Card, autocal::EntryKind::Auto, record.result.asFound);
        autocal::settleEntry(entry);
        record.info.certificateNumber = autocal::certificateNumber(entry);
        record.info.operatorLogin = operatorLogin;
        record.info.authorisedBy.clear();
        const std::string json = autocal::recordJson(record.result, record.info);
        std::ofstream(entry.folder / "record.json") << json;
        record.textHash = autocal::recordTextHash(json);
        autocal::writeCertificate(entry.folder / "certificate.pdf", record);
        return {entry.folder, record.info.certificateNumber};
    }

    std::string text(const fs::path &pdf) { return squeezed(pdfText(pdf)); }

    fs::path home() const { return dataHome(); }

    const std::string login = autocal::loginName();
    testsupport::SigningCertificate lena;
};

} // namespace

// The approved certificate is signed with the signatory's key as any PDF reader checks it, says
// who approved it and when, and no longer says it is a draft; the draft stays beside it.
TEST_F(Review, ApprovalIsSignedAndNamesTheSignatory)
{
    addLena();
    const auto [folder, number] = recordedRun("ada");
    EXPECT_TRUE(contains(text(folder / "certificate.pdf"), "DRAFT - not approved"));

    const Outcome approved = cli({"approve", number, "--key", lena.keyPath.toStdString()});
    ASSERT_EQ(approved.status, 0) << approved.err;
    EXPECT_TRUE(contains(approved.out, "Certificate " + number + " approved by Lena Voss")) << approved.out;

    const testsupport::CommandOutput pdfsig =
        testsupport::runCommand("pdfsig", {QString::fromStdString((folder / "certificate.pdf").string())});
    EXPECT_TRUE(pdfsig.text.contains("Signature is Valid")) << pdfsig.text.toStdString();
    EXPECT_TRUE(pdfsig.text.contains("Lena Voss")) << pdfsig.text.toStdString();

    const std::string final = text(folder / "certificate.pdf");
    EXPECT_TRUE(contains(final, "Approved by Lena Voss on " + records::todayUtc())) << final;
    EXPECT_FALSE(contains(final, "DRAFT")) << final;
    EXPECT_TRUE(contains(text(folder / "certificate-draft.pdf"), "DRAFT - not approved"));

    const Outcome checked = cli({"check", (folder / "certificate.pdf").string()});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_TRUE(contains(checked.out, "genuine and approved by Lena Voss on " + records::todayUtc())) << checked.out;
    EXPECT_TRUE(contains(cli({"check", (folder / "certificate-draft.pdf").string()}).out, "genuine draft"));

    const Outcome history = cli({"history", "E800"});
    EXPECT_TRUE(contains(history.out, " approved ")) << history.out;
    // Written out of the store, the event has both as its folder has.
    fs::create_directory(home() / "out");
    const Outcome exported = cli({"export", "E800:1", (home() / "out").string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const fs::path out = home() / "out" / folder.filename();
    EXPECT_EQ(testsupport::fileBytes(QString::fromStdString((out / "certificate.pdf").string())),
              testsupport::fileBytes(QString::fromStdString((folder / "certificate.pdf").string())));
    EXPECT_EQ(testsupport::fileBytes(QString::fromStdString((out / "certificate-draft.pdf").string())),
              testsupport::fileBytes(QString::fromStdString((folder / "certificate-draft.pdf").string())));

    const Outcome again = cli({"approve", number, "--key", lena.keyPath.toStdString()});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(contains(again.err, "was approved by Lena Voss on")) << again.err;
}

namespace {

struct Refusal {
    const char *name;
    bool signatory; // Lena is added before the run
    bool ownRun;    // the run is made under this login
    bool otherKey;  // approved with a key of another certificate
    // Done after the run is in the store, before the approval.
    std::function<void(Review &, const fs::path &folder)> then;
    const char *why;
};

std::ostream &operator<<(std::ostream &out, const Refusal &refusal) { return out << refusal.name; }

class ReviewRefusal : public Review, public ::testing::WithParamInterface<Refusal> {};

} // namespace

// Each refusal leaves the certificate a draft: nothing signed, nothing appended, the draft in
// its place.
TEST_P(ReviewRefusal, LeavesTheDraft)
{
    const Refusal &refusal = GetParam();
    if (refusal.signatory)
        addLena();
    const auto [folder, number] = recordedRun(refusal.ownRun ? login : "ada");
    ASSERT_EQ(cli({"due"}).status, 0); // the run is imported into the store
    std::string key = lena.keyPath.toStdString();
    if (refusal.then)
        refusal.then(*this, folder);
    if (refusal.otherKey) {
        const auto other = testsupport::makeSigningCertificate(QDir(QString::fromStdString(home().string())), "other",
                                                               "Lena Voss");
        ASSERT_TRUE(other.made);
        key = other.keyPath.toStdString();
    }
    const Outcome refused = cli({"approve", number, "--key", key});
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_TRUE(contains(refused.err, refusal.why)) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_TRUE(contains(text(folder / "certificate.pdf"), "DRAFT - not approved"));
    EXPECT_FALSE(fs::exists(folder / "certificate-draft.pdf"));
    EXPECT_TRUE(contains(cli({"history", "E800"}).out, " draft ")) << cli({"history", "E800"}).out;
}

INSTANTIATE_TEST_SUITE_P(
    Approve, ReviewRefusal,
    ::testing::Values(
        Refusal{"not a signatory", false, false, false, {}, "is not a signatory of the lab"},
        Refusal{"removed signatory", true, false, false,
                [](Review &review, const fs::path &) {
                    ASSERT_EQ(review.cli({"signatory", "remove", review.login}).status, 0);
                },
                "is not a signatory of the lab"},
        Refusal{"own run", true, true, false, {},
                "ran this calibration, and the lab does not allow approving one's own runs"},
        Refusal{"another key", true, false, true, {}, "does not belong to the certificate registered for"},
        Refusal{"record changed in the folder", true, false, false,
                [](Review &, const fs::path &folder) {
                    std::ifstream in(folder / "record.json");
                    std::string json((std::istreambuf_iterator<char>(in)), {});
                    json.replace(json.find("\"verdict\": \"pass\""), 17, "\"verdict\": \"fail\"");
                    std::ofstream(folder / "record.json") << json;
                },
                "differs from the records store's record"}),
    [](const auto &info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The run's own operator approves once the lab allows it.
TEST_F(Review, SelfApprovalOnlyWhenTheLabAllowsIt)
{
    addLena();
    const auto [folder, number] = recordedRun(login);
    EXPECT_EQ(cli({"approve", number, "--key", lena.keyPath.toStdString()}).status, 1);
    const Outcome allowed = cli({"lab", "--self-approval", "yes"});
    ASSERT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_TRUE(contains(allowed.out, "Self-approval: yes")) << allowed.out;
    const Outcome approved = cli({"approve", number, "--key", lena.keyPath.toStdString()});
    EXPECT_EQ(approved.status, 0) << approved.err;
    EXPECT_TRUE(fs::exists(folder / "certificate-draft.pdf"));
}

// A rejection is kept with its reason and the certificate stays a draft, which a signatory may
// still approve.
TEST_F(Review, RejectionIsRecordedAndKeepsTheDraft)
{
    addLena();
    const auto [folder, number] = recordedRun("ada");
    const Outcome rejected = cli({"reject", number, "--reason", "channel 3 drifts; measure it again"});
    ASSERT_EQ(rejected.status, 0) << rejected.err;
    EXPECT_TRUE(contains(rejected.out, "rejected by Lena Voss: channel 3 drifts; measure it again; it stays a draft"))
        << rejected.out;
    EXPECT_TRUE(contains(cli({"history", "E800"}).out, " rejected ")) << cli({"history", "E800"}).out;
    EXPECT_TRUE(contains(text(folder / "certificate.pdf"), "DRAFT - not approved"));
    EXPECT_EQ(cli({"approve", "E800:1", "--key", lena.keyPath.toStdString()}).status, 0);
    EXPECT_TRUE(contains(cli({"history", "E800"}).out, " approved ")) << cli({"history", "E800"}).out;
}

// An encrypted key is opened with the passphrase a script hands over; a wrong one is refused.
TEST_F(Review, EncryptedKeyTakesItsPassphrase)
{
    const auto sealed = testsupport::makeSigningCertificate(QDir(QString::fromStdString(home().string())), "sealed",
                                                            "Lena Voss", "open sesame");
    ASSERT_TRUE(sealed.made) << sealed.output.toStdString();
    ASSERT_EQ(cli({"signatory", "add", login, "--name", "Lena Voss", "--certificate", sealed.certificatePath.toStdString()})
                  .status,
              0);
    const auto [folder, number] = recordedRun("ada");
    const auto approveWith = [&](const std::string &passphrase) {
        int pipe[2];
        EXPECT_EQ(::pipe(pipe), 0);
        EXPECT_EQ(::write(pipe[1], passphrase.data(), passphrase.size()), ssize_t(passphrase.size()));
        ::close(pipe[1]);
        const Outcome outcome =
            cli({"approve", number, "--key", sealed.keyPath.toStdString(), "--passphrase-fd", std::to_string(pipe[0])});
        ::close(pipe[0]);
        return outcome;
    };
    const Outcome wrong = approveWith("open barley\n");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_FALSE(fs::exists(folder / "certificate-draft.pdf"));
    const Outcome right = approveWith("open sesame\n");
    EXPECT_EQ(right.status, 0) << right.err;
    EXPECT_TRUE(fs::exists(folder / "certificate-draft.pdf"));
}

// The signatories as the lab keeps them: added with their certificate's fingerprint, listed,
// removed; a bad login or certificate is refused with its one line.
TEST_F(Review, SignatoriesAreAddedListedAndRemoved)
{
    addLena();
    const Outcome listed = cli({"signatory", "list"});
    EXPECT_TRUE(contains(listed.out, login)) << listed.out;
    EXPECT_TRUE(contains(listed.out, "Lena Voss")) << listed.out;
    EXPECT_EQ(cli({"signatory", "remove", login}).status, 0);
    EXPECT_TRUE(contains(cli({"signatory", "list"}).out, "no signatories"));
    const Outcome again = cli({"signatory", "remove", login});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(contains(again.err, login + " is not a signatory")) << again.err;

    const Outcome badLogin =
        cli({"signatory", "add", "-x", "--name", "X", "--certificate", lena.certificatePath.toStdString()});
    EXPECT_EQ(badLogin.status, 2);
    const Outcome notCertificate =
        cli({"signatory", "add", "ada", "--name", "Ada", "--certificate", lena.keyPath.toStdString()});
    EXPECT_EQ(notCertificate.status, 1);
    EXPECT_TRUE(contains(notCertificate.err, lena.keyPath.toStdString())) << notCertificate.err;
}
